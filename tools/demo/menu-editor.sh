#!/usr/bin/env bash
# Shows the menu step of the main window under a virtual X display with two
# imported titles, chooses every shipped template and "No Menu", and saves a
# picture of each into OUT (default: build/menu-editor-shots).
# Usage: tools/demo/menu-editor.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/menu-editor-shots}
bin=$build/bin
[ -x "$bin/menu_page_demo_test" ] || { echo "build first: $bin/menu_page_demo_test is missing" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp" \
  DVDSTUDIO_LOG_DIR="$home/log" DVDSTUDIO_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x900x24" ./menu_page_demo_test -silent \
  galleryReadsTheShippedTemplates eachTemplateClickedAndConfirmed noMenuEmptiesTheTree \
  threeLevelModeListsChapterPages playbackPreferenceReachesTheOutputManager
ls -1 "$out"
