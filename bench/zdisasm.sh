#!/bin/sh
# Times `zdisasm` and `zdisasm -d -a` against `xxd` on the same file (the yardstick),
# median of several runs taken in rounds of one run each, and measures zdisasm's peak
# resident memory with both option sets. The stories: every one of the corpus, the
# checked-in sample, and, where Debian's inform6 and its library are installed, the
# project's library games (tests/inform) and a large generated game of grammar version 2
# (bench/large_inform_game.py: thousands of routines, hundreds of parsing routines), all
# compiled here.
# Targets: each ratio at most 1.3; the time per story byte of the largest corpus story
# within 1.3 times that of the smallest, and the other way round, in both modes (the
# listing grows with the story, no faster); peak resident memory at most 4 MiB (4096 KiB).
# The time per byte is taken after the start-up: the median time of the same mode on a
# 2.5 KB crafted story (the build's make_fixture; without it, of `zdisasm --version`) is
# taken off first. Starting a process costs half a millisecond to a millisecond whatever the
# story, which alone puts the raw time per byte of a 87 KB story 1.3 to 1.5 times above a
# 295 KB one's, for xxd as for zdisasm: the raw figures are printed too, with xxd's for
# comparison.
#
# Without a corpus folder the stories are the sample and two crafted stories, and the
# per-byte target is not checked (stories that small are mostly start-up).
#
# usage: bench/zdisasm.sh [zdisasm-binary] [corpus-dir] [runs]
#   defaults: build/zdisasm/zdisasm (relative to the source root); without a corpus folder (or
#   with ""), the sample samples/lantern.z5 and two crafted stories written by the build's
#   make_fixture (sample_v3.z3, sample_v5.z5); 7 runs
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zdisasm=${1:-$root/build/zdisasm/zdisasm}
corpus=${2:-}
runs=${3:-7}

. "$root/bench/common.sh"
require_program zdisasm "$zdisasm"
[ -z "$corpus" ] || require_inputs "$corpus"
require_tools hyperfine xxd /usr/bin/time /usr/bin/python3
require_runs "$runs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if [ -z "$corpus" ]; then
    fallback=$work/stories
    fallback_inputs "$fallback" "$zdisasm" file:samples/lantern.z5 fixture:sample_v3:sample_v3.z3 \
        fixture:sample_v5:sample_v5.z5
    stories=$(ls "$fallback"/*.z[1-8] 2>/dev/null || true)
else
    stories="$(ls "$corpus"/*.z[1-8] 2>/dev/null || true) $root/samples/lantern.z5"
fi
library=/usr/share/inform6/library
if command -v inform6 >/dev/null 2>&1 && [ -f "$library/Parser.h" ]; then
    /usr/bin/python3 "$root/bench/large_inform_game.py" "$work/large_gv2.inf"
    for game in "$work/large_gv2.inf:-v8" "$root/tests/inform/library_v5.inf:-v5" "$root/tests/inform/library_v8.inf:-v8"; do
        source=${game%:*}
        name=$(basename "$source" .inf)
        target="$work/$name.z${game##*-v}"
        if inform6 -w "${game##*:}" "+include_path=$library" "$source" "$target" >"$work/$name.log" 2>&1; then
            stories="$stories $target"
        else
            echo "could not compile $source (see inform6's messages below)" >&2
            cat "$work/$name.log" >&2
            exit 1
        fi
    done
else
    echo "inform6 or its library not installed: the compiled games are left out" >&2
fi

# The start-up of each command, on the smallest story there is.
maker=$(dirname "$zdisasm")/../tests/e2e/make_fixture
if [ -x "$maker" ] && "$maker" sample_v3 "$work/start_up.z3" >/dev/null 2>&1; then
    time_in_rounds "$work/start_up.json" "$runs" "$zdisasm $work/start_up.z3" "$zdisasm -d -a $work/start_up.z3" \
        "xxd $work/start_up.z3"
else
    echo "no make_fixture at $maker: the start-up is timed on --version" >&2
    time_in_rounds "$work/start_up.json" "$runs" "$zdisasm --version" "$zdisasm --version" "xxd -v"
fi

printf '%-18s %8s %10s %10s %10s %8s %8s %10s\n' story bytes "zdisasm ms" "-d -a ms" "xxd ms" ratio "-d -a" "peak KiB"
status=0
: >"$work/table"
for story in $stories; do
    [ -f "$story" ] || continue
    name=$(basename "$story")
    time_in_rounds "$work/$name.json" "$runs" "$zdisasm $story" "$zdisasm -d -a $story" "xxd $story"
    plain_peak=$(peak_kib "$zdisasm" "$story")
    dumped_peak=$(peak_kib "$zdisasm" -d -a "$story")
    peak=$(( plain_peak > dumped_peak ? plain_peak : dumped_peak ))
    in_corpus=0
    [ -n "$corpus" ] && case "$story" in "$corpus"/*) in_corpus=1 ;; esac
    /usr/bin/python3 - "$work/$name.json" "$name" "$peak" "$(wc -c <"$story")" "$in_corpus" "$work/table" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
plain, dumped, xxd = (r["median"] * 1000.0 for r in results)
peak, size, in_corpus = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
ratio, dumped_ratio = plain / xxd, dumped / xxd
verdict = "" if ratio <= 1.3 and dumped_ratio <= 1.3 and peak <= 4096 else "  over target"
print("%-18s %8d %10.2f %10.2f %10.2f %8.2f %8.2f %10d%s" % (sys.argv[2], size, plain, dumped, xxd, ratio, dumped_ratio, peak, verdict))
with open(sys.argv[6], "a") as table:
    table.write("%s %s %d %f %f %f\n" % (in_corpus, sys.argv[2], size, plain, dumped, xxd))
sys.exit(1 if verdict else 0)
PY
done
/usr/bin/python3 - "$work/table" "$work/start_up.json" <<'PY' || status=1
import json, sys
rows = [line.split() for line in open(sys.argv[1])]
corpus = sorted((int(r[2]), r[1], float(r[3]), float(r[4]), float(r[5])) for r in rows if r[0] == "1")
start = [r["median"] * 1000.0 for r in json.load(open(sys.argv[2]))["results"]]
if len(corpus) < 2:
    sys.exit(0)
small, large = corpus[0], corpus[-1]


def spread(column, taken_off):
    per_small = (small[column] - taken_off) / small[0]
    per_large = (large[column] - taken_off) / large[0]
    return per_small * 1e6, per_large * 1e6, max(per_small, per_large) / min(per_small, per_large)


print("start-up: zdisasm %.2f ms, -d -a %.2f ms, xxd %.2f ms" % tuple(start))
failed = False
for mode, column, start_up in (("zdisasm", 2, start[0]), ("-d -a", 3, start[1])):
    raw_small, raw_large, raw = spread(column, 0.0)
    net_small, net_large, net = spread(column, start_up)
    verdict = "" if net <= 1.3 else "  over target"
    failed = failed or bool(verdict)
    print("per byte, %-8s %s %.1f ns, %s %.1f ns: %.2f x raw; after start-up %.1f and %.1f ns: %.2f x%s"
          % (mode, small[1], raw_small, large[1], raw_large, raw, net_small, net_large, net, verdict))
_, _, xxd_raw = spread(4, 0.0)
_, _, xxd_net = spread(4, start[2])
print("per byte, xxd      %.2f x raw; after start-up %.2f x" % (xxd_raw, xxd_net))
sys.exit(1 if failed else 0)
PY
exit $status
