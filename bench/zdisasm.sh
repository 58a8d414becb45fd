#!/bin/sh
# Times `zdisasm` and `zdisasm -d -a` on every story of the corpus folder against `xxd` on the
# same file (the yardstick), median of several runs taken in rounds of one run each, and
# measures zdisasm's peak resident memory with both option sets.
# Target: each ratio at most 1.5, peak resident memory at most 4 MiB (4096 KiB).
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
    corpus=$work/stories
    fallback_inputs "$corpus" "$zdisasm" file:samples/lantern.z5 fixture:sample_v3:sample_v3.z3 \
        fixture:sample_v5:sample_v5.z5
fi

printf '%-18s %10s %10s %10s %8s %8s %10s\n' story "zdisasm ms" "-d -a ms" "xxd ms" ratio "-d -a" "peak KiB"
status=0
for story in "$corpus"/*.z[1-8]; do
    [ -f "$story" ] || continue
    name=$(basename "$story")
    time_in_rounds "$work/$name.json" "$runs" "$zdisasm $story" "$zdisasm -d -a $story" "xxd $story"
    plain_peak=$(peak_kib "$zdisasm" "$story")
    dumped_peak=$(peak_kib "$zdisasm" -d -a "$story")
    peak=$(( plain_peak > dumped_peak ? plain_peak : dumped_peak ))
    /usr/bin/python3 - "$work/$name.json" "$name" "$peak" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
plain, dumped, xxd = (r["median"] * 1000.0 for r in results)
peak = int(sys.argv[3])
ratio, dumped_ratio = plain / xxd, dumped / xxd
verdict = "" if ratio <= 1.5 and dumped_ratio <= 1.5 and peak <= 4096 else "  over target"
print("%-18s %10.2f %10.2f %10.2f %8.2f %8.2f %10d%s" % (sys.argv[2], plain, dumped, xxd, ratio, dumped_ratio, peak, verdict))
sys.exit(1 if verdict else 0)
PY
done
exit $status
