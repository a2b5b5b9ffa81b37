#!/usr/bin/env bash
# Shows the main window under a virtual X display and saves a picture of
# each page and of the main dialogs into OUT (default: build/main-window-shots).
# Usage: tools/demo/main-window.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/main-window-shots}
bin=$build/bin
[ -x "$bin/main_window_test" ] || { echo "build first: $bin/main_window_test is missing" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
  DVDSTUDIO_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" ./main_window_test -silent \
  pageButtons dialogScreenshots
ls -1 "$out"
