#!/usr/bin/env bash
# Shows the four menu dialogs (background, music, title thumbnail, chapters)
# in use under a virtual X display and saves a picture of each into OUT
# (default: build/menu-dialogs-shots): alone, then in the program's main
# window, whose run goes on to build the disc (a few minutes).
# Usage: tools/demo/menu-dialogs.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/menu-dialogs-shots}
bin=$build/bin
for t in menu_dialogs_test chapter_dialog_test menu_dialogs_window_demo; do
  [ -x "$bin/$t" ] || { echo "build first: $bin/$t is missing" >&2; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
cd "$bin"
run() {
  env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" DVDSTUDIO_LOG_DIR="$home/log" \
    DVDSTUDIO_SCREENSHOT_DIR="$out" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$@"
}
run ./menu_dialogs_test -silent dialogScreenshots
run ./chapter_dialog_test -silent dialogScreenshot
run ./menu_dialogs_window_demo
ls -1 "$out"
