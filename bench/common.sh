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
