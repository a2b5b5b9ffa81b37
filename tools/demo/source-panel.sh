#!/usr/bin/env bash
# Shows the source page of the main window under a virtual X display while
# files are dropped and imported, and saves pictures of the page into OUT
# (default: build/source-panel-shots).
# Usage: tools/demo/source-panel.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/source-panel-shots}
bin=$build/bin
[ -x "$bin/source_panel_test" ] || { echo "build first: $bin/source_panel_test is missing" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
cd "$bin"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" DVDSTUDIO_LOG_DIR="$home/log" \
  DVDSTUDIO_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x800x24" ./source_panel_test -silent \
  dropOnTheEmptyTreeMakesATitleAndImports openDialogImportsAndReportsTheFailures dropsAndDragsArrangeTheProject \
  screenshots
ls -1 "$out"
