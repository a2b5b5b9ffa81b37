#!/usr/bin/env bash
# One DVD project, in one run, made two ways:
#   dvdstudio-headless  (the program's main window off screen: two imported
#                        clips, the default menu template, Output with a
#                        folder and an ISO image as targets, the progress
#                        dialog until its result box)
#   mastrel-run         (the project file that Output wrote, run by the
#                        engine alone)
# then a quick burn of the new folder to a simulated blank DVD-R (the
# readiness check, the burn in the progress dialog, the burn-finished
# dialog). Goals: progress-dialog time / mastrel-run time <= 1.05; the GUI
# thread's longest stall, seen by a 10 ms timer, under 100 ms during the
# output and during the check and burn.
# The clips are noise-filled so the encoder spends its rate; SECONDS sets
# the length of each (default 60). The simulated drive takes DRIVE_DELAY_MS
# (real time, default 20) for each answer but a data transfer, as a real
# drive spinning up does, so a GUI thread that waited on it would show.
# Not run in CI.
#
# usage: bench/output/run-output-bench.sh [BUILD_DIR] [WORK_DIR] [SECONDS]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/output-bench-XXXXXX")}
seconds=${3:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number, not '$seconds'" >&2; exit 2; }
bin=$build/bin
for t in dvdstudio-headless mastrel-run quillon-tool; do
  [ -x "$bin/$t" ] || { echo "no $bin/$t: build first" >&2; exit 1; }
done
mkdir -p "$work"
work=$(realpath "$work")
home=$work/home
rm -rf "$home" "$work/out" "$work/drive"
mkdir -p "$home"/{config,runtime,state,data,tmp} "$work/media" "$work/out"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime XDG_STATE_HOME=$home/state \
       XDG_DATA_HOME=$home/data TMPDIR=$home/tmp QT_QPA_PLATFORM=offscreen VINDEL_AUDIO=null

clip() { # name pattern frequency
  [ -f "$work/media/$1.mp4" ] && return
  ffmpeg -nostdin -loglevel error -f lavfi -i "$2=size=1280x720:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=$3:sample_rate=48000:duration=$seconds" -vf noise=alls=40:allf=t+u \
    -pix_fmt yuv420p -c:v libx264 -preset veryfast -crf 18 -c:a aac "$work/media/$1.mp4"
}
clip one testsrc2 440
clip two smptebars 660

"$bin/quillon-tool" sim-create "$work/drive" --media dvd-r > /dev/null
delay=${DRIVE_DELAY_MS:-20}
[[ "$delay" =~ ^[0-9]+$ ]] || { echo "DRIVE_DELAY_MS must be a whole number, not '$delay'" >&2; exit 2; }
[ "$delay" -gt 0 ] && echo "$delay" > "$work/drive/answer-delay-ms"
export QUILLON_SIM_DRIVES=$work/drive QUILLON_SIM_CLOCK=virtual

log=$work/headless.log
if ! "$bin/dvdstudio-headless" "$work/out" "$work/media/one.mp4" "$work/media/two.mp4" --label BENCH \
    --stats --engine-run --burn "$work/drive" > "$log" 2>&1; then
  cat "$log" >&2
  echo "the run failed" >&2
  exit 1
fi
value() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" "$log" | tail -1; }

echo "cores=$(nproc) load=$(cut -d' ' -f1 /proc/loadavg) titles=2x${seconds}s drive answer delay=${delay} ms"
echo "whole output from the Output button: $(value output_s) s"
echo "progress dialog: $(value progress_dialog_s) s  mastrel-run: $(value engine_s) s  ratio=$(value ratio) (goal <= 1.05)"
echo "longest GUI stall during output: $(value gui_stall_output_ms) ms (goal < 100)"
echo "quick burn (check and burn): $(value burn_s) s, longest GUI stall: $(value gui_stall_burn_ms) ms (goal < 100)"
titles() { lsdvd "$1" 2>/dev/null | grep -c '^Title' || true; }
folder=$(sed -n 's/^VIDEO_TS: //p' "$log" | head -1)
echo "titles: folder $(titles "$(dirname "$folder")"), burnt disc $(titles "$work/drive/medium.img")"
