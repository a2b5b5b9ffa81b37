#!/usr/bin/env bash
# Installs the packages, builds, and starts dvdstudio.
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY both empty) it says so and
# runs the program's whole road headless instead: the main window, off
# screen, imports the given files (else two generated clips), keeps the
# default menu template, and its Output button makes a VIDEO_TS folder and
# an ISO image in OUT (default build/main-job); their paths are printed.
#
# usage: tools/main-job.sh [--out OUT] [--headless] [FILE...]
# (FILE, --out: for the headless road; --headless: even with a display)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/main-job
headless=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift ;;
    --headless) headless=1 ;;
    -*) echo "main-job.sh: unknown option $1" >&2; exit 2 ;;
    *) files+=("$(realpath "$1")") ;;
  esac
  shift
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
fi
# A Wayland session without X: Qt needs its Wayland plugin.
wayland_only=0
if [ "$headless" = 0 ] && [ -z "${DISPLAY:-}" ]; then
  wayland_only=1
fi

bash tools/install-deps.sh
if [ "$wayland_only" = 1 ] && ! dpkg-query -W -f='${Status}' qtwayland5 2>/dev/null | grep -q 'install ok installed'; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qtwayland5
fi
bash tools/build.sh
bin=$root/build/bin

if [ "$headless" = 0 ]; then
  [ "$wayland_only" = 1 ] && export QT_QPA_PLATFORM=wayland
  exec "$bin/dvdstudio"
fi

echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running dvdstudio headless, from import to a VIDEO_TS folder and an ISO image."
# Qt wants a private runtime folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  export XDG_RUNTIME_DIR
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
fi
mkdir -p "$out"
out=$(realpath "$out")
if [ ${#files[@]} -eq 0 ]; then
  mkdir -p "$out/media"
  clip() { # name pattern seconds frequency
    [ -f "$out/media/$1.mp4" ] && return
    ffmpeg -nostdin -y -loglevel error -f lavfi -i "$2=size=1280x720:rate=25" \
      -f lavfi -i "sine=frequency=$4:sample_rate=48000" -t "$3" \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$out/media/$1.mp4"
  }
  clip "Sunrise" testsrc2 12 440
  clip "Harbour" smptebars 8 660
  files=("$out/media/Sunrise.mp4" "$out/media/Harbour.mp4")
fi
QT_QPA_PLATFORM=offscreen "$bin/dvdstudio-headless" "$out" "${files[@]}" --label "MY DVD"
