#!/usr/bin/env bash
# DVD encoding speed, side by side in one run, on the same generated
# 720x576 clip (60 seconds unless SECONDS says otherwise):
#   seix convert   (the converter, through the timeline renderer)
#   ffmpeg -target pal-dvd   (Debian's ffmpeg)
# with the same encoder settings on both sides: 4808 kbit/s video, 9000
# kbit/s peak, VBV 1835008 bits, GOP 15 with 2 B-pictures, closed GOPs, 4:3,
# AC-3 192 kbit/s at 48 kHz. Both outputs must pass dvdauthor.
#
# Goals, on a machine with at least 4 cores:
#   one title:   seix time / ffmpeg time <= 1.0
#   four titles: seix with --processes 4 at least 2.5 times faster than four
#                ffmpeg commands run one after another (ratio <= 0.4)
# Each side runs twice and its best time counts. Not run in CI.
#
# usage: bench/encode/run-encode-bench.sh [BUILD_DIR] [WORK_DIR] [SECONDS]
# (an empty WORK_DIR makes a new temporary folder)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C   # '.' decimal points in the times and ratios
encode_bench_start bench 60 "$@"

clip="clip-${seconds}s.mp4"
[ -f "$clip" ] || ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -pix_fmt yuv420p \
  -c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 192k "$clip"
"$seix" make clip.seix --pal "$work/$clip" >/dev/null 2>&1

now() { date +%s.%N; }
best() { # command... ; prints the best of two wall-clock times
  local best_time=""
  for _ in 1 2; do
    local start end t
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(now)
    t=$(awk -v a="$end" -v b="$start" 'BEGIN { print a - b }')
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then best_time=$t; fi
  done
  echo "$best_time"
}

ffmpeg_one() { ffmpeg -nostdin -loglevel error -y -i "$clip" "${ffmpeg_settings[@]}" "$1"; }
ffmpeg_four() { for i in 1 2 3 4; do ffmpeg_one "ff$i.mpg"; done; }
seix_one() { "$seix" convert clip.seix seix1.mpg --profile "$profile"; }
seix_four() {
  "$seix" convert clip.seix s1.mpg clip.seix s2.mpg clip.seix s3.mpg clip.seix s4.mpg \
    --profile "$profile" --processes 4
}

t_ff1=$(best ffmpeg_one ff.mpg)
t_seix1=$(best seix_one)
t_ff4=$(best ffmpeg_four)
t_seix4=$(best seix_four)

accepted() { # file
  local dir
  dir=$(mktemp -d "$work/dvd-XXXXXX")
  printf '<dvdauthor dest="%s/out"><vmgm/><titleset><titles><video format="pal"/><pgc><vob file="%s"/></pgc></titles></titleset></dvdauthor>' \
    "$dir" "$1" > "$dir/dvd.xml"
  local log
  log=$(VIDEO_FORMAT=PAL dvdauthor -x "$dir/dvd.xml" 2>&1) || { echo "dvdauthor refused $1"; return 1; }
  if grep -q -e 'ERR:' -e 'unknown mpeg2 aspect ratio' <<<"$log"; then echo "dvdauthor complained about $1"; return 1; fi
  rm -rf "$dir"
  echo "dvdauthor accepts $1"
}
accepted ff.mpg
accepted seix1.mpg
accepted s4.mpg

printf 'clip: %s s, cores: %s\n' "$seconds" "$(nproc)"
printf 'one title:   ffmpeg %6.2f s   seix %6.2f s   ratio %s (goal <= 1.00)\n' \
  "$t_ff1" "$t_seix1" "$(ratio "$t_seix1" "$t_ff1")"
printf 'four titles: ffmpeg %6.2f s   seix %6.2f s   ratio %s (goal <= 0.40)\n' \
  "$t_ff4" "$t_seix4" "$(ratio "$t_seix4" "$t_ff4")"
