#!/bin/sh
# Times `zreport -f` on every story of the corpus folder against `xxd` on the same file
# (the yardstick), median of several runs, and measures zreport's peak resident memory.
# Target: each ratio at most 1.0, peak resident memory at most 4 MiB (4096 KiB).
#
# usage: bench/zreport.sh [zreport-binary] [corpus-dir] [runs]
#   defaults: build/zreport/zreport (relative to the source root); without a corpus folder (or
#   with ""), the sample samples/lantern.z5 and two crafted stories written by the build's
#   make_fixture (sample_v3.z3, sample_v5.z5); 7 runs
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zreport=${1:-$root/build/zreport/zreport}
corpus=${2:-}
runs=${3:-7}

. "$root/bench/common.sh"
require_program zreport "$zreport"
[ -z "$corpus" ] || require_inputs "$corpus"
require_tools hyperfine xxd /usr/bin/time /usr/bin/python3
require_runs "$runs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
if [ -z "$corpus" ]; then
    corpus=$work/stories
    fallback_inputs "$corpus" "$zreport" file:samples/lantern.z5 fixture:sample_v3:sample_v3.z3 \
        fixture:sample_v5:sample_v5.z5
fi

printf '%-18s %12s %12s %8s %10s\n' story "zreport ms" "xxd ms" ratio "peak KiB"
status=0
for story in "$corpus"/*.z[1-8]; do
    [ -f "$story" ] || continue
    name=$(basename "$story")
    time_in_rounds "$work/$name.json" "$runs" "$zreport -f $story" "xxd $story"
    peak=$(peak_kib "$zreport" -f "$story")
    /usr/bin/python3 - "$work/$name.json" "$name" "$peak" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
zreport, xxd = (r["median"] * 1000.0 for r in results)
ratio = zreport / xxd
peak = int(sys.argv[3])
verdict = "" if ratio <= 1.0 and peak <= 4096 else "  over target"
print("%-18s %12.2f %12.2f %8.2f %10d%s" % (sys.argv[2], zreport, xxd, ratio, peak, verdict))
sys.exit(1 if verdict else 0)
PY
done
exit $status
