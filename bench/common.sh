# Shared by the benchmark scripts (sourced, POSIX sh).

# require_program NAME PATH: the tool under test must be built.
require_program()
{
    if [ ! -x "$2" ]; then
        echo "$1 not found at $2 (build it first, or give its path)" >&2
        exit 1
    fi
}

# require_inputs DIR: the folder of input files must be there.
require_inputs()
{
    if [ ! -d "$1" ]; then
        echo "inputs not found at $1" >&2
        exit 1
    fi
}

# require_tools TOOL...: hyperfine, the yardstick and the helpers the script uses.
require_tools()
{
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is needed" >&2; exit 1; }
    done
}

# require_runs N: a median wants at least five runs.
require_runs()
{
    if [ "$1" -lt 5 ]; then
        echo "at least five runs are needed for a median" >&2
        exit 1
    fi
}

# peak_kib COMMAND...: the highest peak resident memory (KiB) of three runs.
peak_kib()
{
    peak=0
    for i in 1 2 3; do
        kib=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$peak"
}

# time_in_rounds JSON RUNS COMMAND...: times every command RUNS times and writes the
# medians to JSON in hyperfine's export layout ("results", each with "command", "median"
# and "times"). The runs go in rounds of one run of each command after the other, so that
# the commands compared share whatever the machine does meanwhile: on a virtual machine
# whole stretches of runs can be much slower than others, and timing one command's runs
# all before the next one's would charge such a stretch to one of them only.
time_in_rounds()
{
    json=$1
    rounds=$2
    shift 2
    round=1
    while [ "$round" -le "$rounds" ]; do
        hyperfine --style none --runs 1 --warmup 1 -N --export-json "$json.$round" "$@" >/dev/null 2>&1
        round=$((round + 1))
    done
    /usr/bin/python3 - "$json" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
results = None
for round in range(1, rounds + 1):
    for i, r in enumerate(json.load(open("%s.%d" % (out, round)))["results"]):
        if results is None or len(results) <= i:
            results = (results or []) + [{"command": r["command"], "times": []}]
        results[i]["times"] += r["times"]
for r in results:
    r["median"] = statistics.median(r["times"])
json.dump({"results": results}, open(out, "w"))
PY
}

# fallback_inputs DIR PROGRAM ENTRY...: fills DIR with the inputs a plain clone has, for a
# run without a folder of real files. "file:PATH" copies PATH of the source tree (from
# $root); "fixture:NAME:FILE" writes the crafted file NAME as FILE with the make_fixture
# program of PROGRAM's build (BUILD/tests/e2e/make_fixture, built with the tests). Without
# that program the crafted files are left out, with a note.
fallback_inputs()
{
    dir=$1
    maker=$(dirname "$2")/../tests/e2e/make_fixture
    shift 2
    mkdir -p "$dir"
    for entry in "$@"; do
        case $entry in
        file:*)
            cp "$root/${entry#file:}" "$dir/"
            ;;
        fixture:*)
            spec=${entry#fixture:}
            if [ -x "$maker" ]; then
                "$maker" "${spec%%:*}" "$dir/${spec#*:}"
            else
                echo "no make_fixture at $maker (cmake --build of the target make_fixture): ${spec#*:} left out" >&2
            fi
            ;;
        esac
    done
}
