#!/usr/bin/env bash
# Slideshow conversion speed and memory, side by side in one run, on the
# same generated 12-megapixel JPEG photos (4000 x 3000, 100 unless PHOTOS
# says otherwise; made once in the work folder, never committed):
#   seix convert   a show laid out as the slideshow editor writes it: each
#                  photo on a black 720 x 576 canvas for 5 s (its own
#                  timeline, as the editor writes one per photo), fading
#                  into the next over the last second
#   ffmpeg         the same show from the same photos: each still decoded
#                  once, scaled and padded to 720 x 576, looped, joined by
#                  xfade fades
# with the same DVD encoder settings on both sides (as bench/encode).
#
# Goals: seix's peak RSS under 400 MB, and seix time / ffmpeg time <= 1.0.
# Each side runs twice and its best time and its largest peak count. Not
# run in CI.
#
# usage: bench/slideshow/run-slideshow-bench.sh [BUILD_DIR] [WORK_DIR] [PHOTOS]
# (an empty WORK_DIR makes a new temporary folder)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C   # '.' decimal points in the times and ratios
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/slideshow-bench-XXXXXX")}
photos=${3:-100}
[[ "$photos" =~ ^[1-9][0-9]*$ ]] || { echo "PHOTOS must be a whole number, not '$photos'" >&2; exit 2; }
seix="$build/bin/seix"
profile="$build/bin/Profile/PAL.xml"
[ -f "$profile" ] || profile="$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../resources/Profile/PAL.xml")"
[ -x "$seix" ] || { echo "no $seix: build first" >&2; exit 1; }
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"

show_ms=5000
fade_ms=1000

# Photos: a test pattern with grain, so they decode like camera pictures.
if [ ! -f "photo-$photos.jpg" ]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=4000x3000:rate=1:duration=$photos" \
    -vf "noise=alls=16:allf=u" -q:v 3 -start_number 1 photo-%d.jpg
fi
[ -f canvas.png ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i color=black:size=720x576 -frames:v 1 canvas.png

# The show, as the slideshow editor lays it out.
photo_timeline() { # index
  cat > "photo-$1.seix" <<XML
<?xml version="1.0" encoding="UTF-8" ?>
<seix version="1">
  <segment><clip via="12" src="$work/photo-$1.jpg" importer="ImageImporter" start="0" end="$show_ms" /></segment>
</seix>
XML
}
{
  echo '<?xml version="1.0" encoding="UTF-8" ?>'
  echo '<seix version="1" frameRate="25">'
  for i in $(seq "$photos"); do
    photo_timeline "$i"
    next="$work/photo-$((i + 1)).seix"
    [ "$i" -lt "$photos" ] || next="$work/canvas.png"
    cat <<XML
  <segment>
    <clip via="12" src="$work/canvas.png" importer="ImageImporter" start="0" end="$show_ms" />
    <mediaFormat words="$show_ms 720 576 0 1 0 0 0 0 0" />
    <effect element="0" name="EffectNameMkFade"><p n="EffectPropSourceDur" v="$show_ms" /><p n="EffectPropStartTime" v="$((show_ms - fade_ms))" /><p n="EffectPropVFPath1" v="$work/photo-$i.seix" /><p n="EffectPropVFPath2" v="$next" /></effect>
  </segment>
XML
  done
  echo '</seix>'
} > show.seix
seconds=$((photos * show_ms / 1000))

# ffmpeg's show: each photo's clip lasts its 5 s plus the fade into it.
ffmpeg_inputs=() graph="" last=""
for i in $(seq "$photos"); do
  ffmpeg_inputs+=(-i "photo-$i.jpg")
  frames=$(( (i == 1 ? show_ms : show_ms + fade_ms) * 25 / 1000 ))
  graph+="[$((i - 1)):v]scale=720:576:force_original_aspect_ratio=decrease,pad=720:576:(ow-iw)/2:(oh-ih)/2,"
  graph+="setsar=1,format=yuv420p,loop=loop=$((frames - 1)):size=1,setpts=N/25/TB[p$i];"
  if [ "$i" -eq 1 ]; then
    last="p1"
  else
    graph+="[$last][p$i]xfade=transition=fade:duration=$((fade_ms / 1000)):offset=$(( (i - 1) * show_ms / 1000 - 1 ))[x$i];"
    last="x$i"
  fi
done
graph+="[$last]fade=t=out:st=$((seconds - fade_ms / 1000)):d=$((fade_ms / 1000))[v]"

encoder_settings=(-target pal-dvd -aspect 4:3 -b:v 4808k -maxrate 9000k -bufsize 1835008 -g 15 -bf 2 -flags +cgop
                  -sc_threshold 1000000000 -c:a ac3 -b:a 192k -ar 48000 -ac 2)
ffmpeg_show=(ffmpeg -nostdin -loglevel error -y "${ffmpeg_inputs[@]}" -f lavfi -i "anullsrc=r=48000:cl=stereo"
             -filter_complex "$graph" -map "[v]" -map "$photos:a" -t "$seconds" "${encoder_settings[@]}" ff-show.mpg)
seix_show=(env QT_QPA_PLATFORM=offscreen "$seix" convert show.seix seix-show.mpg --profile "$profile")

measured() { # command... ; prints "seconds peak_kib"
  local log
  log=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$log" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; cat "$log" >&2; exit 1; }
  tail -1 "$log"
  rm -f "$log"
}
ff_s=999999 seix_s=999999 ff_rss=0 seix_rss=0
for _ in 1 2; do
  read -r s r < <(measured "${seix_show[@]}")
  seix_s=$(min "$s" "$seix_s"); seix_rss=$(( r > seix_rss ? r : seix_rss ))
  read -r s r < <(measured "${ffmpeg_show[@]}")
  ff_s=$(min "$s" "$ff_s"); ff_rss=$(( r > ff_rss ? r : ff_rss ))
done

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
printf 'show: %s photos of 4000 x 3000, %s s, cores: %s\n' "$photos" "$seconds" "$(nproc)"
printf 'seix convert: %7.2f s  peak RSS %7d KiB  (%s s of video)\n' "$seix_s" "$seix_rss" "$(duration seix-show.mpg)"
printf 'ffmpeg:       %7.2f s  peak RSS %7d KiB  (%s s of video)\n' "$ff_s" "$ff_rss" "$(duration ff-show.mpg)"
printf 'time ratio seix / ffmpeg: %s (goal <= 1.00)\n' "$(ratio "$seix_s" "$ff_s")"
printf 'seix peak RSS: %d MiB (goal < 400 MiB)\n' "$((seix_rss / 1024))"
