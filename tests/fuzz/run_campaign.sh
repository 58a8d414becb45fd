#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, all targets in parallel, and
# reports the executions and findings of each.
#
#   tests/fuzz/run_campaign.sh [build-dir [seconds-per-target [parallel-targets [out-dir]]]]
#
# The build directory is one configured with -DZTOOLS_FUZZ=ON and clang++ (default
# build-fuzz); seconds default to 600, parallel targets to the number of processors. Each
# target's new inputs go to out-dir/corpus/<target> (kept between runs, so a later
# campaign starts from what an earlier one found), the failing inputs of this run to
# out-dir/findings/<target>, the fuzzer's log to out-dir/logs/<target>.log. The exit
# status is 1 when any target found something. A failing input is then kept as a
# regression test: copy it to tests/fuzz/regressions/<target>/ under a name that says
# what it shows; the unit tests run every file there.
set -eu

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-600}
parallel=${3:-$(nproc)}
out_dir=${4:-$build_dir/fuzz-campaign}
fuzz_dir=$build_dir/tests/fuzz
seeds=$fuzz_dir/seeds

if [ ! -f "$seeds/made" ]; then
    echo "no seed corpora in $seeds: build the fuzz_seeds target first" >&2
    exit 2
fi
mkdir -p "$out_dir/corpus" "$out_dir/findings" "$out_dir/logs"

# The project's own Inform games as further story seeds, when the compiler is there.
inform_seeds=$out_dir/inform-seeds
mkdir -p "$inform_seeds"
if [ -x /usr/bin/inform6 ]; then
    for source in "$source_dir"/tests/inform/bare_*.inf; do
        name=$(basename "$source" .inf)
        for version in 3 5 8; do
            [ -f "$inform_seeds/$name.z$version" ] && continue
            (cd "$inform_seeds" && /usr/bin/inform6 -v$version +include_path=/usr/share/inform6/library \
                "$source" "$name.z$version" >/dev/null 2>&1) || rm -f "$inform_seeds/$name.z$version"
        done
    done
fi

seed_kind() {
    case $1 in
        fuzz_zreport_u|fuzz_zdisasm_u) echo symbol ;;
        fuzz_zreport_*|fuzz_zdisasm*) echo story ;;
        fuzz_picconv) echo picture ;;
        fuzz_check) echo check ;;
        fuzz_bootcopy) echo bootcopy ;;
    esac
}

run_target() {
    target=$1
    kind=$(seed_kind "$target")
    # Findings are those of this run; the corpus carries over.
    rm -rf "$out_dir/findings/$target"
    mkdir -p "$out_dir/corpus/$target" "$out_dir/findings/$target"
    extra=
    [ "$kind" = story ] && extra=$inform_seeds
    # The work on an input is linear in its size, and an input is at most 64 KB: a run longer
    # than 10 s on one is a hang. 2 GB is far above any legitimate need.
    "$fuzz_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$out_dir/findings/$target/" \
        "$out_dir/corpus/$target" "$seeds/$kind" $extra \
        >"$out_dir/logs/$target.log" 2>&1 || true
}

targets=$(cd "$fuzz_dir" && ls fuzz_* | grep -v '\.' || true)
running=0
for target in $targets; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait
        running=0
    fi
done
wait

found=0
printf '%-20s %14s %10s %9s\n' target executions exec/s findings
for target in $targets; do
    log=$out_dir/logs/$target.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    # Crashes, sanitizer reports, leaks, timeouts and out-of-memory runs; libFuzzer's notes of
    # slow inputs (slow-unit-*) are kept beside them but are no finding.
    findings=$(ls "$out_dir/findings/$target" | grep -c -v '^slow-unit-' || true)
    printf '%-20s %14s %10s %9s\n' "$target" "${runs:-?}" "${speed:-?}" "$findings"
    [ "$findings" -eq 0 ] || found=1
done
exit $found
