#!/usr/bin/env bash
# Growth with size through the command line, on one CPU:
#  - `pageloom build` of framed-page sites of 100, 1,000 and 5,000 pages (20
#    elements a page), cold and unchanged, beside the peer static-site
#    generator (hugo, when installed: PAGELOOM_BENCH_PEER=1 scripts/setup)
#    building as many markdown pages of the same text with a minimal template;
#  - `pageloom check` of documents of 1,000 to 200,000 elements;
# with CPU time and peak memory of each, their ratios and growth factors.
# Build and open CPU times are medians of REPEAT interleaved runs (wall and memory: the last run).
# Usage: bench/scale.sh [build folder]   (SIZES / OPEN_SIZES / REPEAT override the defaults)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/pageloom
[ -x "$bin" ] || { echo "scale: $bin is missing; build it first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=${SIZES:-"100 1000 5000"}
open_sizes=${OPEN_SIZES:-"1000 10000 50000 200000"}
peer=$(command -v hugo || true)

# Runs the command on CPU 0; sets cpu (user+system seconds), wall and kb (peak RSS).
# Times are taken to the microsecond (the rusage of the child): the smaller
# runs take a few hundredths of a second, where a figure rounded to 10 ms
# would make their growth factors a matter of rounding.
measure() {
    python3 -c '
import resource, subprocess, sys, time
# Counted from here: what the interpreter inherited is not the command.
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.monotonic()
with open(sys.argv[2], "w") as err:
    rc = subprocess.call(sys.argv[3:], stdout=subprocess.DEVNULL, stderr=err)
wall = time.monotonic() - start
use = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "w") as out:
    out.write(f"{use.ru_utime - before.ru_utime:.6f} {use.ru_stime - before.ru_stime:.6f} {wall:.6f} {use.ru_maxrss}\n")
sys.exit(rc)' "$work/time" "$work/err" taskset -c 0 "$@" || { cat "$work/err" >&2; return 1; }
    read -r user sys wall kb <"$work/time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
    wall=$(awk -v w="$wall" 'BEGIN { printf "%.3f", w }')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# The middle value of its arguments (the mean of the two middle ones for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Cold builds and the peer take turns, REPEAT times each (3 unless set), and
# so do the sizes: on a shared machine the speed drifts, and ratios and
# growth factors of medians of interleaved runs hold where those of runs
# minutes apart do not.
repeat=${REPEAT:-3}
declare -A cold warm peer_cpu cold_runs peer_runs c_wall c_kb p_wall p_kb
for n in $sizes; do python3 "$root/bench/make_site.py" site "$n" "$work/site$n.dfm" "$work/peer$n"; done
# Every cold run writes into a folder of its own, and nothing is deleted
# until the script ends: on a file system without a journal, ext4 passes
# over the inodes freed in the last minutes one by one for every file it
# creates, so deleting the last run's thousands of files right before a
# run charges that run for the deletion (up to a third of its CPU time).
for ((r = 0; r < repeat; r++)); do
    for n in $sizes; do
        measure "$bin" build "$work/site$n.dfm" -o "$work/out$n.$r"
        cold_runs[$n]="${cold_runs[$n]:-} $cpu"; c_wall[$n]=$wall; c_kb[$n]=$kb
        if [ -n "$peer" ]; then
            GOMAXPROCS=1 measure "$peer" --quiet -s "$work/peer$n" -d "$work/peerout$n.$r"
            peer_runs[$n]="${peer_runs[$n]:-} $cpu"; p_wall[$n]=$wall; p_kb[$n]=$kb
        fi
    done
done
printf '%-6s  %-28s  %-28s  %-28s  %s\n' pages "pageloom cold (cpu/wall/MiB)" "pageloom unchanged" "peer (cpu/wall/MiB)" "cold/peer  unchanged/cold"
for n in $sizes; do
    # shellcheck disable=SC2086 # the runs are a list of numbers
    cold[$n]=$(median ${cold_runs[$n]}); c="${cold[$n]}/${c_wall[$n]}/$((c_kb[$n] / 1024))"
    measure "$bin" build "$work/site$n.dfm" -o "$work/out$n.$((repeat - 1))"
    warm[$n]=$cpu; w="$cpu/$wall/$((kb / 1024))"
    peer_cpu[$n]=0; p="-"
    if [ -n "$peer" ]; then
        # shellcheck disable=SC2086
        peer_cpu[$n]=$(median ${peer_runs[$n]}); p="${peer_cpu[$n]}/${p_wall[$n]}/$((p_kb[$n] / 1024))"
    fi
    printf '%-6s  %-28s  %-28s  %-28s  %-9s  %s\n' "$n" "$c" "$w" "$p" "$(ratio "${cold[$n]}" "${peer_cpu[$n]}")" \
        "$(ratio "${warm[$n]}" "${cold[$n]}")"
done
set -- $sizes
if [ $# -ge 2 ]; then
    for ((i = 1; i < $#; i++)); do
        a=${!i}; j=$((i + 1)); b=${!j}
        echo "build growth $a -> $b pages: pageloom x$(ratio "${cold[$b]}" "${cold[$a]}")" \
            "(unchanged x$(ratio "${warm[$b]}" "${warm[$a]}"))" \
            "${peer:+peer x$(ratio "${peer_cpu[$b]}" "${peer_cpu[$a]}")}"
    done
fi

echo
python3 "$root/bench/make_site.py" panels 0 "$work/empty.dfm"
measure "$bin" check "$work/empty.dfm"
base_kb=$kb
# The sizes take turns as the builds do: a growth factor is a ratio of two
# medians taken over the same stretch of time, not of two single runs minutes apart.
declare -A open_cpu open_runs open_wall open_kb
for n in $open_sizes; do python3 "$root/bench/make_site.py" panels "$n" "$work/open$n.dfm"; done
for ((r = 0; r < repeat; r++)); do
    for n in $open_sizes; do
        measure "$bin" check "$work/open$n.dfm"
        open_runs[$n]="${open_runs[$n]:-} $cpu"; open_wall[$n]=$wall; open_kb[$n]=$kb
    done
done
printf '%-8s  %-10s  %-10s  %-10s  %s\n' elements "cpu s" "wall s" "peak MiB" "KiB/element"
for n in $open_sizes; do
    # shellcheck disable=SC2086 # the runs are a list of numbers
    open_cpu[$n]=$(median ${open_runs[$n]})
    kb=${open_kb[$n]}
    printf '%-8s  %-10s  %-10s  %-10s  %s\n' "$n" "${open_cpu[$n]}" "${open_wall[$n]}" "$((kb / 1024))" \
        "$(awk -v k="$kb" -v b="$base_kb" -v n="$n" 'BEGIN { printf "%.2f", (k - b) / n }')"
    rm -f "$work/open$n.dfm"
done
set -- $open_sizes
for ((i = 1; i < $#; i++)); do
    a=${!i}; j=$((i + 1)); b=${!j}
    echo "open growth $a -> $b elements: x$(ratio "${open_cpu[$b]}" "${open_cpu[$a]}") (linear: x$(ratio "$b" "$a"))"
done
# From each size to the largest, over the whole range.
last=${!#}
for ((i = 1; i + 1 < $#; i++)); do
    a=${!i}
    echo "open growth $a -> $last elements: x$(ratio "${open_cpu[$last]}" "${open_cpu[$a]}") (linear: x$(ratio "$last" "$a"))"
done
