#!/usr/bin/env bash
# The raster work of bench_raster.cpp done by ImageMagick (a mature image
# tool) on the same kind of 640 x 480 picture, for comparison: a blur, PNG at
# zlib level 9, a 256-colour dithered GIF, JPEG quality 90. Prints milliseconds
# per operation (the first line is the tool's own start-up) and file sizes.
# Run after building: bench/raster_peers.sh [path of pageloom_bench]
set -euo pipefail
command -v convert >/dev/null || { echo "raster_peers: ImageMagick's convert is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bench/pageloom_bench}
[ -x "$bench" ] || { echo "raster_peers: $bench is missing; build it first" >&2; exit 1; }
# The benchmark's own picture.
PAGELOOM_BENCH_PICTURE="$work/in.png" QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter=none >/dev/null 2>&1
run() { # label, repetitions, command...
    local label=$1 n=$2; shift 2
    local start end
    start=$(date +%s.%N)
    for ((i = 0; i < n; i++)); do "$@" >/dev/null 2>&1; done
    end=$(date +%s.%N)
    awk -v l="$label" -v s="$start" -v e="$end" -v n="$n" 'BEGIN { printf "%-34s %8.1f ms\n", l, (e - s) * 1000 / n }'
}
export MAGICK_THREAD_LIMIT=1
run "startup (convert in.png out.bmp)" 5 convert "$work/in.png" "$work/x.bmp"
run "blur radius 10 (-blur 10x5)" 5 convert "$work/in.png" -blur 10x5 "$work/b.png"
run "png level 9" 5 convert "$work/in.png" -define png:compression-level=9 "$work/o.png"
run "gif 256 colours, dithered" 5 convert "$work/in.png" -dither FloydSteinberg -colors 256 "$work/o.gif"
run "jpeg quality 90" 5 convert "$work/in.png" -quality 90 "$work/o.jpg"
printf '%-34s %8s / %s / %s bytes\n' "sizes png / gif / jpg" "$(stat -c %s "$work/o.png")" "$(stat -c %s "$work/o.gif")" "$(stat -c %s "$work/o.jpg")"
