#!/usr/bin/env bash
# Live playback cost and seek latency, side by side in one run, pinned to
# two cores (taskset -c 0,1):
#   vindel-play --stats  (the player with the live effect chain, 960x540
#                         surface, null sound sink)
#   ffmpeg -re           (the same clip and an equivalent filter chain to a
#                         null output)
#   ffplay -autoexit     (under xvfb-run, when both are installed)
# on a generated 30 s 1920x1080 30 fps H.264 clip with AAC sound, with
# brightness/contrast, gray, mirror and a text watermark. Goals: at most 1 %
# of the pictures dropped, CPU time at most 1.5 x ffmpeg's.
# Second row: the mean latency of 20 frame-exact seeks in a clip with
# 250-picture GOPs, against `ffmpeg -ss T -i CLIP -frames:v 1 -f null -`
# (goal: ratio at most 1.0).
# Third row: the same 1080p clip through the program's frame player
# (frameplayer-bench: VKMFramePlayer with the effect chain and both watermark
# processors, 960x540, a page switch every second); the GUI thread's longest
# stall (goal under 100 ms) and the pictures dropped (goal at most 1 %).
# Not run in CI.
#
# usage: bench/player/run-player-bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/player-bench-XXXXXX")}
tool="$build/bin/vindel-play"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
mkdir -p "$work"
cd "$work"
export QT_QPA_PLATFORM=offscreen VINDEL_AUDIO=null
pin=(taskset -c 0,1)

[ -f play.mp4 ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 -c:v libx264 -preset fast -pix_fmt yuv420p \
    -c:a aac -b:a 160k play.mp4
[ -f gop.mp4 ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=20 \
    -c:v libx264 -preset fast -pix_fmt yuv420p -g 250 -keyint_min 250 -sc_threshold 0 gop.mp4

cpu_of() { # command... ; prints user+system seconds
  local log
  log=$(mktemp)
  /usr/bin/time -f "%U %S" -o "$log" "$@" > /dev/null 2>&1 || true
  awk '{ printf "%.2f", $1 + $2 }' "$log"
  rm -f "$log"
}

echo "cores: $(nproc) on this machine, pinned to $("${pin[@]}" nproc)"

# Playback.
stats=$("${pin[@]}" "$tool" play.mp4 --surface 960x540 --audio null --stats --watermark BENCH \
    --effects brightness_contrast:brightness=10:contrast=20,gray,reverse:mirror=1 2>/dev/null)
value() { awk -v k="$1" '$1 == k { print $2 }' <<< "$stats"; }
presented=$(value presented) dropped=$(value dropped)
v_cpu=$(value cpu_s)
chain="eq=brightness=0.1:contrast=1.2,hue=s=0,hflip,drawtext=text=BENCH:fontsize=48:x=24:y=24:fontcolor=white@0.75,scale=960:540"
f_cpu=$(cpu_of "${pin[@]}" ffmpeg -nostdin -loglevel error -re -i play.mp4 -vf "$chain" -f null -)
printf 'vindel-play : %d presented, %d dropped (%.2f %%), worst late %s ms, CPU %s s (wall %s s)\n' \
    "$presented" "$dropped" "$(awk -v d="$dropped" -v p="$presented" 'BEGIN { print 100 * d / (d + p) }')" \
    "$(value worst_late_ms)" "$v_cpu" "$(value wall_s)"
printf 'ffmpeg -re  : CPU %s s\n' "$f_cpu"
printf 'CPU ratio vindel-play / ffmpeg: %s (goal <= 1.5)\n' "$(ratio "$v_cpu" "$f_cpu")"
if command -v ffplay > /dev/null && command -v xvfb-run > /dev/null; then
  p_cpu=$(cpu_of xvfb-run -a "${pin[@]}" ffplay -loglevel error -autoexit -vf "$chain" play.mp4)
  printf 'ffplay      : CPU %s s (its own window and sound; for reference)\n' "$p_cpu"
fi

# Seeks: the same 20 targets for both, spread over the GOPs.
v_sum=0 f_sum=0
for i in $(seq 0 19); do
  ms=$(( (i * 7919) % 19000 + 480 ))
  s=$("${pin[@]}" "$tool" gop.mp4 --seek "$ms" --snapshot "$work/seek.png" --stats 2>/dev/null |
      awk '$1 == "seek_ms" { print $2 }')
  v_sum=$(awk -v a="$v_sum" -v b="$s" 'BEGIN { print a + b }')
  start=$(date +%s.%N)
  "${pin[@]}" ffmpeg -nostdin -loglevel error -ss "$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')" \
      -i gop.mp4 -frames:v 1 -f null - > /dev/null 2>&1
  end=$(date +%s.%N)
  f_sum=$(awk -v a="$f_sum" -v s="$start" -v e="$end" 'BEGIN { print a + (e - s) * 1000 }')
done
v_mean=$(awk -v s="$v_sum" 'BEGIN { printf "%.1f", s / 20 }')
f_mean=$(awk -v s="$f_sum" 'BEGIN { printf "%.1f", s / 20 }')
printf 'seek (250-picture GOPs): vindel %s ms mean, ffmpeg -ss %s ms mean (whole process); ratio %s (goal <= 1.0)\n' \
    "$v_mean" "$f_mean" "$(ratio "$v_mean" "$f_mean")"

# The frame player: the GUI thread while the program's player plays.
fp="$build/bin/frameplayer-bench"
if [ -x "$fp" ]; then
  fstats=$("${pin[@]}" "$fp" play.mp4 20 2>/dev/null)
  fvalue() { awk -v k="$1" '$1 == k { print $2 }' <<< "$fstats"; }
  printf 'frame player: %d presented, %d dropped (%.2f %%), worst late %s ms, %s page switches (worst %s ms); GUI thread longest stall %s ms (goal < 100)\n' \
      "$(fvalue presented)" "$(fvalue dropped)" \
      "$(awk -v d="$(fvalue dropped)" -v p="$(fvalue presented)" 'BEGIN { print 100 * d / (d + p) }')" \
      "$(fvalue worst_late_ms)" "$(fvalue page_switches)" "$(fvalue worst_switch_ms)" "$(fvalue gui_stall_ms)"
else
  echo "no $fp: build it for the frame player row" >&2
fi
