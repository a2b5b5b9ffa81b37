#!/usr/bin/env bash
# Shows, under a virtual X display, the dialogs and time displays a user
# looks at most closely and saves a picture of each into OUT (default:
# build/finished-dialogs-shots): frameless dialogs as the screen cuts them
# (the "-on-screen" pictures show their rounded corners and outline), the
# About box, every options page (again at 125 % scale in OUT/scale-125),
# "Reset succeeded!", the import error report, the summary of a file that
# has vanished, the background and title thumbnail dialogs, "No Menu", the
# slideshow editor and the video editor. Not checked: they are for people
# to look at; the tests beside them check the same points.
# Usage: tools/demo/finished-dialogs.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/finished-dialogs-shots}
bin=$build/bin
for t in main_window_test source_panel_test menu_dialogs_test menu_page_demo_test slideshow_editor_test \
         video_editor_test; do
  [ -x "$bin/$t" ] || { echo "build first: $bin/$t is missing" >&2; exit 1; }
done
command -v xvfb-run > /dev/null || { echo "finished-dialogs.sh: xvfb-run is missing (tools/install-deps.sh)" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out/scale-125"
out=$(cd "$out" && pwd)
cd "$bin"
# Each program starts from an empty home of its own.
run() { # picture-folder program test-functions...
  local pictures=$1
  shift
  rm -rf "$home"/*
  mkdir -p "$home"/{config,runtime,state,data,cache,tmp}
  chmod 700 "$home/runtime"
  env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp" \
    HOME="$home" DVDSTUDIO_LOG_DIR="$home/log" DVDSTUDIO_SCREENSHOT_DIR="$pictures" VINDEL_AUDIO=null \
    xvfb-run -a -s "-screen 0 1280x900x24" "$@"
}
run "$out" ./main_window_test -silent dialogScreenshots
QT_SCALE_FACTOR=1.25 run "$out/scale-125" ./main_window_test -silent dialogScreenshots
run "$out" ./source_panel_test -silent dropOnTheEmptyTreeMakesATitleAndImports openDialogImportsAndReportsTheFailures \
  dropsAndDragsArrangeTheProject \
  summaryOfAVanishedFileSaysItIsMissing reportEscapesNamesAndSetsTiVoAside
run "$out" ./menu_dialogs_test -silent dialogScreenshots
run "$out" ./menu_page_demo_test -silent galleryReadsTheShippedTemplates noMenuEmptiesTheTree
run "$out" ./slideshow_editor_test -silent timeDisplayFollowsDurationsAndTheTransitionPreview
run "$out" ./video_editor_test -silent stopPutsTheTimeBackToTheStart
ls -1 "$out" "$out/scale-125"
