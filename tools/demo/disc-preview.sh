#!/usr/bin/env bash
# Plays the disc preview page under a virtual X display over the project of
# its test (title 1 of red, green and blue chapters, title 2 yellow, a
# shipped template with chapter menus) and saves pictures of the main menu
# with a highlight, the chapter menu and a playing title into OUT (default:
# build/disc-preview-shots). They are for people to look at, not checked.
# Usage: tools/demo/disc-preview.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/disc-preview-shots}
bin=$build/bin
[ -x "$bin/disc_preview_test" ] || { echo "build first: $bin/disc_preview_test is missing" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "disc-preview.sh: xvfb-run is missing (tools/install-deps.sh)" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
out=$(cd "$out" && pwd)
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" HOME="$home" \
  DVDSTUDIO_SCREENSHOT_DIR="$out" VINDEL_AUDIO=null \
  xvfb-run -a -s "-screen 0 1280x800x24" ./disc_preview_test -silent menusHighlightAndPlayChapters
ls -1 "$out"
