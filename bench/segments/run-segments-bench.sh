#!/usr/bin/env bash
# Memory and time of long cut lists: a timeline of N segments of one 3 s clip
# (720x576 H.264 with AAC sound), for N = 10, 100, 1000 and 3000 (COUNTS
# overrides), through the timeline renderer:
#   seix info      (opens every segment and measures the timeline)
#   seix frame     (the picture in the middle of the timeline)
#   seix convert   (stopped after CONVERT_SECONDS, default 20)
# side by side with FFmpeg's concat demuxer over the same list of cuts
# (ffprobe, which opens the list). Prints peak memory (maximum resident
# set, /usr/bin/time) and wall time of each. Goal: memory grows with the
# files, not with the cuts. Not run in CI.
#
# usage: bench/segments/run-segments-bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/segments-bench-XXXXXX")}
seix=$build/bin/seix
profile=$build/bin/Profile/PAL.xml
[ -x "$seix" ] || { echo "no $seix: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
counts=${COUNTS:-10 100 1000 3000}
convert_seconds=${CONVERT_SECONDS:-20}
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"
export QT_QPA_PLATFORM=offscreen

[ -f clip.mp4 ] || ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=720x576:rate=25:duration=3" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=3" -ac 2 -pix_fmt yuv420p \
  -c:v libx264 -preset veryfast -crf 18 -c:a aac clip.mp4
"$seix" make one.seix --pal "$work/clip.mp4" > /dev/null

# N copies of the one segment, written as the timeline editor writes them.
many() { # count
  awk -v n="$1" '
    /<segment/ { inside = 1 }
    inside { segment = segment $0 "\n" }
    !inside { if (!done && segment != "") { for (i = 0; i < n; ++i) printf "%s", segment; done = 1 } print }
    /<\/segment>/ { inside = 0 }' one.seix > "many-$1.seix"
  : > "many-$1.txt"
  for _ in $(seq "$1"); do echo "file '$work/clip.mp4'" >> "many-$1.txt"; done
}

# Prints "peak-MiB seconds" of a command (its exit status is not checked:
# convert is stopped on purpose).
measure() {
  /usr/bin/time -f "%M %e" -o measure.txt "$@" > /dev/null 2>&1 || true
  tail -1 measure.txt | awk '{ printf "%.0f %.2f", $1 / 1024, $2 }'
}

printf "%-9s | %-20s | %-20s | %-22s | %-20s\n" segments "seix info MiB s" "seix frame MiB s" \
  "seix convert ${convert_seconds}s MiB" "ffprobe concat MiB s"
for n in $counts; do
  many "$n"
  middle=$((n * 3000 / 2))
  read -r info_mb info_s <<< "$(measure "$seix" info "many-$n.seix")"
  read -r frame_mb frame_s <<< "$(measure "$seix" frame "many-$n.seix" "$middle" frame.png)"
  read -r convert_mb _ <<< "$(measure timeout -s TERM "$convert_seconds" "$seix" convert "many-$n.seix" out.mpg --profile "$profile")"
  read -r probe_mb probe_s <<< "$(measure ffprobe -v error -f concat -safe 0 -i "many-$n.txt" -show_format)"
  printf "%-9s | %8s %11s | %8s %11s | %22s | %8s %11s\n" "$n" "$info_mb" "$info_s" "$frame_mb" "$frame_s" \
    "$convert_mb" "$probe_mb" "$probe_s"
done
