#!/usr/bin/env bash
# What an edit costs a conversion, side by side in one run: the same
# generated clip converted plain and with crop, brightness and a text
# watermark, by `seix convert` (the converter, through the timeline renderer)
# and by ffmpeg with the equivalent filter chain (crop, eq, drawtext), both
# with the DVD settings of run-encode-bench.sh. Two sources: an SD
# 720x576 clip (its plain title needs no conversion at all) and an HD
# 1280x720 one (letterboxed on the 4:3 title).
#
# Goal: the edited title costs at most 1.3 times the plain one (seix
# edited / seix plain, in CPU time and in wall time; ffmpeg's own ratio is
# printed beside it). Each conversion runs twice and its best time counts.
# Not run in CI.
#
# usage: bench/encode/edited.sh [BUILD_DIR] [WORK_DIR] [SECONDS]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
encode_bench_start edited 30 "$@"

mark='<font size="40" color="#FFFFFFFF" face="Liberation Sans">BENCH</font>'
# escaped for the XML attribute, then for sed's replacement text
mark_attr=$(sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e 's/&/\\&/g' <<< "$mark")

# best CMD... : "wall cpu" of the faster of two runs
best() {
  local out="" log
  log=$(mktemp)
  for _ in 1 2; do
    /usr/bin/time -f "%e %U %S" -o "$log" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local now
    now=$(awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$log")
    if [ -z "$out" ] || awk -v a="${now%% *}" -v b="${out%% *}" 'BEGIN { exit !(a < b) }'; then out=$now; fi
  done
  rm -f "$log"
  echo "$out"
}

row() { # label size sar crop(l t r b)
  local label=$1 size=$2 sar=$3 l=$4 t=$5 r=$6 b=$7
  local clip="clip-$label-${seconds}s.mp4"
  [ -f "$clip" ] || ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -pix_fmt yuv420p \
    -vf "setsar=$sar" -c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 192k "$clip"
  "$seix" make "plain-$label.seix" --pal "$work/$clip" > /dev/null 2>&1
  # The edits as the video editor writes them: the clip's crop, the
  # brightness effect and the text watermark on the cropped picture.
  sed -e "s|crop=\"0 0 0 0\"|crop=\"$l $t $r $b\"|" \
      -e "s|</segment>|  <effect element=\"1\" name=\"brightness_contrast\"><p n=\"brightness\" v=\"20\"/><p n=\"contrast\" v=\"0\"/><p n=\"saturation\" v=\"0\"/></effect>\n    <overlay element=\"2\" src=\"SimpleHTMLTextImporter://\" markup=\"$mark_attr\" x=\"24\" y=\"24\" kind=\"3\"/>\n  </segment>|" \
      "plain-$label.seix" > "edited-$label.seix"
  grep -q brightness_contrast "edited-$label.seix" || { echo "could not write edited-$label.seix" >&2; exit 1; }
  local w h
  w=${size%x*} h=${size#*x}
  local chain="crop=$((w - l - r)):$((h - t - b)):$l:$t,eq=brightness=0.2"
  chain+=",drawtext=text=BENCH:fontsize=40:x=24:y=24:fontcolor=white"

  local s_plain s_edit f_plain f_edit
  s_plain=$(best "$seix" convert "plain-$label.seix" "s-plain-$label.mpg" --profile "$profile")
  s_edit=$(best "$seix" convert "edited-$label.seix" "s-edit-$label.mpg" --profile "$profile")
  f_plain=$(best ffmpeg -nostdin -loglevel error -y -i "$clip" "${ffmpeg_settings[@]}" "f-plain-$label.mpg")
  f_edit=$(best ffmpeg -nostdin -loglevel error -y -i "$clip" -vf "$chain" "${ffmpeg_settings[@]}" "f-edit-$label.mpg")
  printf '%s %s s source\n' "$label" "$size"
  printf '  seix   plain  %6s s wall %6s s CPU | edited %6s s wall %6s s CPU | edited/plain wall %s, CPU %s (goal <= 1.3)\n' \
    ${s_plain% *} ${s_plain#* } ${s_edit% *} ${s_edit#* } \
    "$(ratio "${s_edit% *}" "${s_plain% *}")" "$(ratio "${s_edit#* }" "${s_plain#* }")"
  printf '  ffmpeg plain  %6s s wall %6s s CPU | edited %6s s wall %6s s CPU | edited/plain wall %s, CPU %s\n' \
    ${f_plain% *} ${f_plain#* } ${f_edit% *} ${f_edit#* } \
    "$(ratio "${f_edit% *}" "${f_plain% *}")" "$(ratio "${f_edit#* }" "${f_plain#* }")"
  printf '  seix edited / ffmpeg edited: wall %s, CPU %s\n' \
    "$(ratio "${s_edit% *}" "${f_edit% *}")" "$(ratio "${s_edit#* }" "${f_edit#* }")"
}

echo "cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
row sd 720x576 16/15 16 8 16 8
row hd 1280x720 1 64 0 64 0
