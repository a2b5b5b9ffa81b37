#!/usr/bin/env bash
# Chapter thumbnails, side by side in one run, on a generated 10-minute
# title cut "By number" into COUNT chapters (20 unless COUNT says otherwise):
#   chapter-thumbnails-bench  (the chapter dialog: divide, grab and save one
#                              720 x 540 PNG per chapter)
#   ffmpeg -ss T -i F -frames:v 1, one command per chapter, one after another
# Goal: dialog time / ffmpeg time <= 1.0. Not run in CI.
#
# usage: bench/chapter-thumbnails/run-chapter-thumbnails-bench.sh [BUILD_DIR] [WORK_DIR] [COUNT]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/chapter-bench-XXXXXX")}
count=${3:-20}
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "COUNT must be a whole number, not '$count'" >&2; exit 2; }
program="$build/bin/chapter-thumbnails-bench"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$work/frames"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen
runtime_made=""
if [ -z "${XDG_RUNTIME_DIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /dev/shm/chapter-bench-XXXXXX)
  export XDG_RUNTIME_DIR
  runtime_made=$XDG_RUNTIME_DIR
  trap 'rm -rf "$runtime_made"' EXIT
fi

title="$work/ten-minutes.mp4"
[ -f "$title" ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=600 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=600 -ac 2 -pix_fmt yuv420p -c:v libx264 \
  -preset veryfast -g 250 -c:a aac "$title"

now() { date +%s.%N; }
result=$("$program" "$title" "$count")
ours=$(sed -n 's/.*thumbnail_seconds=\([0-9.]*\).*/\1/p' <<< "$result")

start=$(now)
for k in $(seq 0 $((count - 1))); do
  t=$(awk -v k="$k" -v n="$count" 'BEGIN { printf "%.3f", k * 600 / n }')
  ffmpeg -nostdin -loglevel error -y -ss "$t" -i "$title" -frames:v 1 "$work/frames/chapter-$k.png"
done
end=$(now)
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

echo "$result"
echo "cores=$(nproc) chapters=$count dialog=${ours}s ffmpeg=${theirs}s ratio=$(ratio "$ours" "$theirs") (goal <= 1.0)"
