#!/bin/sh
# Times picconv converting every picture file of a folder against `gzip -1`
# on the same files (the yardstick), median of several runs, side by side, and measures
# picconv's peak resident memory on each file.
# Target: the total ratio at most 1.0; peak resident memory at most 4 MiB (4096 KiB) for
# pictures up to 320 x 200.
#
# usage: bench/picconv.sh [picconv-binary] [pictures-dir] [runs]
#   defaults: build/picconv/picconv (relative to the source root); without a pictures folder
#   (or with ""), four crafted picture files written by the build's make_fixture; 7 runs
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
picconv=${1:-$root/build/picconv/picconv}
pictures=${2:-}
runs=${3:-7}

. "$root/bench/common.sh"
require_program picconv "$picconv"
[ -z "$pictures" ] || require_inputs "$pictures"
require_tools hyperfine gzip /usr/bin/time /usr/bin/python3
require_runs "$runs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
if [ -z "$pictures" ]; then
    pictures=$work/pictures
    fallback_inputs "$pictures" "$picconv" fixture:picture_256x256:256x256.mg1 \
        fixture:picture_255x257:255x257.mg1 fixture:picture_one_pixel:one_pixel.mg1 \
        fixture:picture_transparent_three_colours:transparent.mg1
fi
if ! ls "$pictures"/*.mg1 >/dev/null 2>&1; then
    echo "no picture files (*.mg1) in $pictures" >&2
    exit 1
fi
# The runs take place in a scratch folder.
picconv=$(cd "$(dirname "$picconv")" && pwd)/$(basename "$picconv")
pictures=$(cd "$pictures" && pwd)
mkdir "$work/out"
cd "$work/out"

# Both commands write their output into the same scratch directory: picconv its GIF
# files, gzip one compressed copy (-c, so the original stays). A file whose image data
# is damaged ends picconv with status 1 after its report; that is part of the run.
for picture in "$pictures"/*.mg1; do
    [ -f "$picture" ] || continue
    name=$(basename "$picture")
    hyperfine --style none -N --runs "$runs" --warmup 3 -i --export-json "$work/$name.json" \
        "$picconv $picture" "gzip -1 -c $picture" --output "$work/out/gzip.out" >/dev/null 2>&1
    peak=$(peak_kib "$picconv" "$picture")
    # Width x height of the largest picture in the file, from its directory.
    pixels=$(/usr/bin/python3 - "$picture" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
count, size = struct.unpack_from("<H", data, 4)[0], 14 if data[8] == 14 else 12
largest = 0
for i in range(count):
    at = 16 + i * size
    if at + 6 > len(data):
        break
    width, height = struct.unpack_from("<HH", data, at + 2)
    largest = max(largest, width * height)
print(largest)
PY
)
    echo "$name $peak $pixels" >> "$work/peaks"
done

/usr/bin/python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
peaks = {}
for line in open(os.path.join(work, "peaks")):
    name, peak, pixels = line.split()
    peaks[name] = (int(peak), int(pixels))
# Wall-clock medians decide; the CPU columns (mean user + system time) show the same
# comparison with less noise from other work on the machine.
print("%-24s %12s %12s %8s %10s %10s" % ("picture file", "picconv ms", "gzip -1 ms", "ratio", "cpu ratio",
                                         "peak KiB"))
total_picconv = total_gzip = cpu_picconv = cpu_gzip = 0.0
over = False
for name in sorted(peaks):
    results = json.load(open(os.path.join(work, name + ".json")))["results"]
    picconv, gzip = (r["median"] * 1000.0 for r in results)
    picconv_cpu, gzip_cpu = ((r["user"] + r["system"]) * 1000.0 for r in results)
    total_picconv += picconv
    total_gzip += gzip
    cpu_picconv += picconv_cpu
    cpu_gzip += gzip_cpu
    peak, pixels = peaks[name]
    # The memory target holds for pictures up to 320 x 200.
    note = ""
    if pixels <= 320 * 200 and peak > 4096:
        note = "  over the memory target"
        over = True
    print("%-24s %12.2f %12.2f %8.2f %10.2f %10d%s" % (name, picconv, gzip, picconv / gzip,
                                                      picconv_cpu / gzip_cpu, peak, note))
ratio = total_picconv / total_gzip
print("%-24s %12.2f %12.2f %8.2f %10.2f%s" % ("total", total_picconv, total_gzip, ratio, cpu_picconv / cpu_gzip,
                                              "" if ratio <= 1.0 else "  over the time target"))
sys.exit(1 if over or ratio > 1.0 else 0)
PY
