#!/usr/bin/env bash
# The source list's import, side by side in one run, on 100 generated files
# (80 clips of 3 seconds, 20 pictures; COUNT scales both):
#   source-drop-bench  (the files dropped on the list until every row shows
#                       its thumbnail: the manager's importer thread, the
#                       rows and their thumbnails)
#   ffprobe + one ffmpeg thumbnail per file, one file after another
# Goals: drop time / by-hand time <= 1.0; the longest stall of the GUI
# thread, seen by a 10 ms timer, below 100 ms; about one thumbnail decode
# per row (refreshes do not decode unchanged thumbnails again).
# CHAPTER_MODE=2 makes three chapters per title by count, so the end of the
# import grabs chapter pictures too (default 0: a chapter per source).
# Not run in CI.
#
# usage: bench/import/run-drop-bench.sh [BUILD_DIR] [WORK_DIR] [COUNT]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/drop-bench-XXXXXX")}
count=${3:-100}
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "COUNT must be a whole number, not '$count'" >&2; exit 2; }
program="$build/bin/source-drop-bench"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$work/files" "$work/frames"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /dev/shm/drop-bench-XXXXXX)
  export XDG_RUNTIME_DIR
  runtime_made=$XDG_RUNTIME_DIR
  trap 'rm -rf "$runtime_made"' EXIT
fi
clips=$((count * 4 / 5)); pictures=$((count - clips))
[ -f "$work/one.mp4" ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -ac 2 -pix_fmt yuv420p -c:v libx264 -preset veryfast \
  -c:a aac "$work/one.mp4"
[ -f "$work/one.png" ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 "$work/one.png"
for i in $(seq -w 1 "$clips"); do [ -f "$work/files/clip-$i.mp4" ] || cp "$work/one.mp4" "$work/files/clip-$i.mp4"; done
for i in $(seq -w 1 "$pictures"); do [ -f "$work/files/pic-$i.png" ] || cp "$work/one.png" "$work/files/pic-$i.png"; done

now() { date +%s.%N; }
start=$(now)
result=$(DROP_BENCH_CHAPTER_MODE=${CHAPTER_MODE:-0} "$program" "$work/files")
end=$(now)
ours=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

start=$(now)
for f in "$work"/files/*; do
  ffprobe -v error -show_streams -show_format "$f" > /dev/null
  ffmpeg -nostdin -loglevel error -y -i "$f" -frames:v 1 -vf scale=-2:480 "$work/frames/$(basename "$f").png"
done
end=$(now)
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

echo "$result"
echo "cores=$(nproc) files=$count chapter_mode=${CHAPTER_MODE:-0} drop=${ours}s by-hand=${theirs}s ratio=$(ratio "$ours" "$theirs") (goal <= 1.0)"
stall=$(sed -n 's/.*gui_stall_ms=\([0-9]*\).*/\1/p' <<< "$result")
echo "longest GUI stall=${stall} ms (goal < 100)"
