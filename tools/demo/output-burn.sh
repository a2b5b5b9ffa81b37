#!/usr/bin/env bash
# Runs the whole output road of the main window on simulated drives under a
# virtual X display and saves pictures of the burn page, the progress dialog
# during a burn, the quick-burn dialog and the burn-finished dialog into OUT
# (default: build/output-burn-shots).
# Usage: tools/demo/output-burn.sh [BUILD_DIR] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/output-burn-shots}
bin=$build/bin
for t in output_road_test; do
  [ -x "$bin/$t" ] || { echo "build first: $bin/$t is missing" >&2; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$out" "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
out=$(cd "$out" && pwd)
cd "$bin"
run() {
  env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
    DVDSTUDIO_SCREENSHOT_DIR="$out" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$@"
}
run ./output_road_test -silent
ls -1 "$out"
