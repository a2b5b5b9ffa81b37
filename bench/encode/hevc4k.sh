#!/usr/bin/env bash
# A 4K HEVC source (3840x2160, 25 fps, made here with ffmpeg's libx265)
# converted to a PAL DVD title, side by side with ffmpeg in one run, with the
# same encoder settings as run-encode-bench.sh. Two rows:
#   letterboxed: the title `seix make` writes (16:9 letterboxed on 4:3),
#                against ffmpeg's scale + pad to the same picture
#   filling:     the same title without its bars (the picture fills 4:3),
#                against ffmpeg's plain scale: decoding, one scale and
#                encoding only
# Goal: seix time / ffmpeg time <= 0.8. Peak memory (max RSS) is printed for
# both sides. Each side runs REPEAT times (default 3), alternating, and its
# best time counts. The source is kept in WORK_DIR (x265 takes minutes to
# make it). Not run in CI.
#
# usage: bench/encode/hevc4k.sh [BUILD_DIR] [WORK_DIR] [SECONDS] [REPEAT]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
encode_bench_start hevc4k 10 "$@"
repeat=${4:-3}
if ! grep -q libx265 <<<"$(ffmpeg -hide_banner -encoders 2>/dev/null)"; then
  echo "this ffmpeg has no libx265: the 4K HEVC source cannot be made" >&2
  exit 1
fi

clip="hevc4k-${seconds}s.mp4"
[ -f "$clip" ] || ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=3840x2160:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -pix_fmt yuv420p \
  -c:v libx265 -preset ultrafast -x265-params log-level=error -c:a aac -b:a 192k "$clip"
"$seix" make letterboxed.seix --pal "$work/$clip" >/dev/null 2>&1
grep -q 'pad="0 360 0 360"' letterboxed.seix || { echo "unexpected bars in letterboxed.seix" >&2; exit 1; }
sed 's/pad="0 360 0 360"/pad="0 0 0 0"/' letterboxed.seix > filling.seix

# Prints "wall maxrss_kb" of a command.
measure() {
  local times
  times=$(mktemp)
  /usr/bin/time -o "$times" -f '%e %M' "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; rm -f "$times"; kill -TERM $$; }
  tail -n 1 "$times"
  rm -f "$times"
}

declare -A best mem
keep() { # name "wall rss"
  local wall=${2% *} rss=${2#* }
  if [ -z "${best[$1]:-}" ] || awk -v a="$wall" -v b="${best[$1]}" 'BEGIN { exit !(a < b) }'; then best[$1]=$wall; fi
  if [ -z "${mem[$1]:-}" ] || [ "$rss" -gt "${mem[$1]}" ]; then mem[$1]=$rss; fi
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$repeat"); do
  keep ff_box "$(measure ffmpeg -nostdin -loglevel error -y -i "$clip" -vf scale=720:432,pad=720:576:0:72 "${ffmpeg_settings[@]}" ff-box.mpg)"
  keep seix_box "$(measure "$seix" convert letterboxed.seix s-box.mpg --profile "$profile")"
  keep ff_fill "$(measure ffmpeg -nostdin -loglevel error -y -i "$clip" "${ffmpeg_settings[@]}" ff-fill.mpg)"
  keep seix_fill "$(measure "$seix" convert filling.seix s-fill.mpg --profile "$profile")"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

printf 'source: %s s of 3840x2160 HEVC, cores: %s, best of %s; load average before %s, after %s\n' \
  "$seconds" "$(nproc)" "$repeat" "$load_before" "$load_after"
for row in "letterboxed box" "filling fill"; do
  read -r label key <<<"$row"
  printf '%-12s ffmpeg %6.2f s (%4d MB)   seix %6.2f s (%4d MB)   ratio %s (goal <= 0.80)   memory %s\n' "$label:" \
    "${best[ff_$key]}" "$((mem[ff_$key] / 1024))" "${best[seix_$key]}" "$((mem[seix_$key] / 1024))" \
    "$(ratio "${best[seix_$key]}" "${best[ff_$key]}")" "$(ratio "${mem[seix_$key]}" "${mem[ff_$key]}")"
done
