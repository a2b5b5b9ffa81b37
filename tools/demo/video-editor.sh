#!/usr/bin/env bash
# Shows the video editor under a virtual X display on a generated clip and
# saves a picture of each of its pages (trim, crop, both watermarks, effect,
# audio) into OUT (default: build/video-editor-shots). Not checked: they are
# for people to look at.
# Usage: tools/demo/video-editor.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/video-editor-shots}
bin=$build/bin
[ -x "$bin/video_editor_test" ] || { echo "build first: $bin/video_editor_test is missing" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "video-editor.sh: xvfb-run is missing (tools/install-deps.sh)" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
out=$(cd "$out" && pwd)
chmod 700 "$home/runtime"
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
  DVDSTUDIO_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x900x24" ./video_editor_test -silent screenshots
ls -1 "$out"
