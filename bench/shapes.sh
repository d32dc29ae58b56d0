#!/usr/bin/env bash
# Growth of `pageloom build` with document shapes other than the site of
# bench/scale.sh: for each shape, a document of N and of 4N, built on one CPU;
# prints the CPU seconds (median of REPEAT runs) and their ratio, which stays
# near 4 where the cost is linear. A ratio well above 4 names work that grows
# faster than the document.
# Usage: bench/shapes.sh [build folder]   (SHAPES / N / REPEAT override the defaults)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build}/pageloom
[ -x "$bin" ] || { echo "shapes: $bin is missing; build it first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shapes=${SHAPES:-"panels aligned menu tabs refs words list"}
n=${N:-1000}
repeat=${REPEAT:-3}

# CPU seconds (user + system) of one build on CPU 0.
cpu() {
    rm -rf "$work/out"
    python3 -c '
import resource, subprocess, sys
before = resource.getrusage(resource.RUSAGE_CHILDREN)
rc = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
use = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{use.ru_utime - before.ru_utime + use.ru_stime - before.ru_stime:.3f}")
sys.exit(rc)' taskset -c 0 "$bin" build "$1" -o "$work/out"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }

printf '%-8s  %-10s  %-10s  %s\n' shape "N=$n" "N=$((4 * n))" "growth (linear: 4.00)"
for s in $shapes; do
    python3 "$root/bench/make_site.py" "$s" "$n" "$work/small.dfm"
    python3 "$root/bench/make_site.py" "$s" "$((4 * n))" "$work/large.dfm"
    small=(); large=()
    for ((r = 0; r < repeat; r++)); do
        small+=("$(cpu "$work/small.dfm")")
        large+=("$(cpu "$work/large.dfm")")
    done
    a=$(median "${small[@]}"); b=$(median "${large[@]}")
    printf '%-8s  %-10s  %-10s  %s\n' "$s" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { if (a > 0) printf "%.2f", b / a; else printf "-" }')"
done
