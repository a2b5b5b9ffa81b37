#!/usr/bin/env bash
# Import speed, side by side in one run, on COUNT generated 3-second clips
# (100 unless COUNT says otherwise):
#   import-bench   (the media source manager and its importer thread: open,
#                   read the streams, grab a 480-high snapshot per file)
#   ffprobe + ffmpeg -frames:v 1 -vf scale=-2:480, one file after another
# Goals: import time / by-hand time <= 1.0, and the longest stall of the GUI
# thread during the import, seen by a 10 ms timer, below 100 ms.
# Not run in CI.
#
# usage: bench/import/run-import-bench.sh [BUILD_DIR] [WORK_DIR] [COUNT]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/import-bench-XXXXXX")}
count=${3:-100}
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "COUNT must be a whole number, not '$count'" >&2; exit 2; }
program="$build/bin/import-bench"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$work/clips" "$work/frames"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen
# The items' temporary files live in the session's runtime folder, a tmpfs
# on a desktop; without a session, one is made on /dev/shm when possible.
runtime_made=""
if [ -z "${XDG_RUNTIME_DIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /dev/shm/import-bench-XXXXXX)
  export XDG_RUNTIME_DIR
  runtime_made=$XDG_RUNTIME_DIR
  trap 'rm -rf "$runtime_made"' EXIT
fi

[ -f "$work/one.mp4" ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -ac 2 -pix_fmt yuv420p -c:v libx264 -preset veryfast \
  -c:a aac "$work/one.mp4"
for i in $(seq -w 1 "$count"); do
  [ -f "$work/clips/clip-$i.mp4" ] || cp "$work/one.mp4" "$work/clips/clip-$i.mp4"
done

now() { date +%s.%N; }
start=$(now)
result=$("$program" "$work/clips")
end=$(now)
ours=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

start=$(now)
for f in "$work"/clips/*.mp4; do
  ffprobe -v error -show_streams -show_format "$f" > /dev/null
  ffmpeg -nostdin -loglevel error -y -i "$f" -frames:v 1 -vf scale=-2:480 "$work/frames/$(basename "$f").png"
done
end=$(now)
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

echo "$result"
echo "item files in: ${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}} ($(stat -f -c %T "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}"))"
echo "cores=$(nproc) files=$count import=${ours}s by-hand=${theirs}s ratio=$(ratio "$ours" "$theirs") (goal <= 1.0)"
stall=$(sed -n 's/.*gui_stall_ms=\([0-9]*\).*/\1/p' <<< "$result")
echo "longest GUI stall=${stall} ms (goal < 100)"
