#!/usr/bin/env bash
# The video editor on two cores (taskset -c 0,1): J's 30 s 1920x1080 30 fps
# H.264 clip with AAC sound, played in the editor with crop, brightness,
# "Gray", mirror and a text watermark, both previews drawn every picture:
# pictures dropped and CPU time against `ffmpeg -re` with the equivalent
# chain split into two scaled outputs (goals: at most 1 % dropped, CPU at
# most 1.5 x ffmpeg's). Second row: 20 trim-bar clicks, release to new
# picture shown, against `ffmpeg -ss T -i CLIP -frames:v 1 -f null -` (goal:
# ratio at most 1.0). Not run in CI.
#
# usage: bench/editor/run-editor-bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/editor-bench-XXXXXX")}
tool="$build/bin/editor-bench"
[ -x "$tool" ] || { echo "no $tool: build first (target editor-bench)" >&2; exit 1; }
mkdir -p "$work"
cd "$work"
export QT_QPA_PLATFORM=offscreen VINDEL_AUDIO=null
[ -f play.mp4 ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -c:v libx264 -preset fast -pix_fmt yuv420p \
    -c:a aac -b:a 160k play.mp4
echo "cores: $(nproc) on this machine, pinned to $(taskset -c 0,1 nproc)"
taskset -c 0,1 "$tool" "$work/play.mp4"
