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
# what it shows; the unit tests run every file there. A target that did not fuzz for its
# time (no seeds, no executions, or a log that ends before the fuzzing did) is reported as
# "did not run" and also makes the status 1.
set -eu

source_dir=$(CDPATH='' cd -- "$(dirname "$0")/../.." && pwd)
build_dir=$(CDPATH='' cd -- "${1:-build-fuzz}" && pwd)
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
# Every path given to a target is absolute: a target enters its own scratch directory on its
# first input, and libFuzzer reads the seed files, writes new inputs and writes failing ones
# only after that, where a relative path names nothing (the seeds are then silently skipped,
# and the run ends with "no interesting inputs" or on the first new input).
out_dir=$(CDPATH='' cd -- "$out_dir" && pwd)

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

# The seed folder of each target; a target with none is not run and fails the campaign.
seed_kind() {
    case $1 in
        fuzz_debug_*) echo debug ;;
        fuzz_zreport_u|fuzz_zdisasm_u) echo symbol ;;
        fuzz_zreport_*|fuzz_zdisasm*) echo story ;;
        fuzz_picconv) echo picture ;;
        fuzz_check) echo check ;;
        fuzz_bootcopy) echo bootcopy ;;
    esac
}

# The folders of seeds of a target, or nothing when it has no kind or its folder is empty.
seed_dirs() {
    kind=$(seed_kind "$1")
    [ -n "$kind" ] && [ -n "$(ls -A "$seeds/$kind" 2>/dev/null)" ] || return 0
    echo "$seeds/$kind"
    if [ "$kind" = story ] && [ -n "$(ls -A "$inform_seeds")" ]; then
        echo "$inform_seeds"
    fi
}

run_target() {
    target=$1
    # Findings are those of this run; the corpus carries over.
    rm -rf "$out_dir/findings/$target"
    mkdir -p "$out_dir/corpus/$target" "$out_dir/findings/$target"
    # The seeds go into the target's own corpus folder, the one folder it is given: a fresh
    # corpus thus starts from them, and a grown one keeps them.
    for dir in $(seed_dirs "$target"); do
        cp "$dir"/* "$out_dir/corpus/$target/"
    done
    # The work on an input is linear in its size, and an input is at most 64 KB or the size of
    # the largest seed (the sample game is larger, and is kept whole): a run longer than 10 s
    # on one is a hang. 2 GB is far above any legitimate need.
    max_len=$(for dir in $(seed_dirs "$target"); do wc -c "$dir"/*; done | awk '$2 != "total" && $1 > m { m = $1 } END { print (m > 65536 ? m : 65536) }')
    "$fuzz_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$out_dir/findings/$target/" \
        "$out_dir/corpus/$target" \
        >"$out_dir/logs/$target.log" 2>&1 || true
}

targets=$(cd "$fuzz_dir" && ls fuzz_* | grep -v '\.' || true)
running=0
for target in $targets; do
    rm -f "$out_dir/logs/$target.log"
    if [ -z "$(seed_dirs "$target")" ]; then
        kind=$(seed_kind "$target")
        if [ -z "$kind" ]; then
            echo "$target: no seed kind for it in $0" >&2
        else
            echo "$target: no seeds in $seeds/$kind" >&2
        fi
        continue
    fi
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait
        running=0
    fi
done
wait

failed=0
printf '%-20s %14s %10s %9s  %s\n' target executions exec/s findings result
for target in $targets; do
    log=$out_dir/logs/$target.log
    if [ ! -f "$log" ]; then
        why="no log"
        [ -n "$(seed_dirs "$target")" ] || why="no seeds"
        printf '%-20s %14s %10s %9s  %s\n' "$target" - - - "did not run ($why)"
        failed=1
        continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    # Crashes, sanitizer reports, leaks, timeouts and out-of-memory runs; libFuzzer's notes of
    # slow inputs (slow-unit-*) are kept beside them but are no finding.
    findings=$(ls "$out_dir/findings/$target" | grep -c -v '^slow-unit-' || true)
    if [ "$findings" -ne 0 ]; then
        result=found
    elif ! grep -q 'INITED' "$log"; then
        result="did not run (never started fuzzing)"
    elif [ "${runs:-0}" -eq 0 ]; then
        result="did not run (no executions)"
    elif [ "${took:-0}" -lt "$seconds" ]; then
        result="did not run (stopped early)"
    else
        result=ok
    fi
    printf '%-20s %14s %10s %9s  %s\n' "$target" "${runs:--}" "${speed:--}" "$findings" "$result"
    [ "$result" = ok ] || failed=1
done
exit $failed
