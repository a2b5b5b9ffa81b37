#!/usr/bin/env bash
# Shows the slideshow editor under a virtual X display on a generated
# slideshow and saves pictures of it into OUT (default:
# build/slideshow-editor-shots): as it opens, with a caption and music set,
# and while the preview plays.
# Usage: tools/demo/slideshow-editor.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/slideshow-editor-shots}
bin=$build/bin
[ -x "$bin/slideshow_editor_test" ] || { echo "build first: $bin/slideshow_editor_test is missing" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
  DVDSTUDIO_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" ./slideshow_editor_test -silent screenshots editsReachTheProjectAndItsTimeline
ls -1 "$out"
