#!/usr/bin/env bash
# player.sh OUT_FOLDER [--bin PROGRAM_FOLDER]
#
# vindel-play in a real window under xvfb-run: a generated clip played with
# the live effect chain and a text watermark into a 640x360 surface, a
# ".seix" title with a trim, crop, gray, mirror and both watermarks, and a
# picture; screenshots of the screen are saved in OUT_FOLDER while each
# plays (not checked: they are for people to look at).
set -euo pipefail

out=""
bin="$(cd "$(dirname "$0")/../.." && pwd)/build/bin"
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift ;;
    -*) echo "player.sh: unknown option $1" >&2; exit 2 ;;
    *) out="$1" ;;
  esac
  shift
done
[ -n "$out" ] || { echo "usage: player.sh OUT_FOLDER [--bin PROGRAM_FOLDER]" >&2; exit 2; }
for t in xvfb-run import ffmpeg; do
  command -v "$t" > /dev/null || { echo "player.sh: $t is missing (tools/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out/media"
out="$(cd "$out" && pwd)"
m="$out/media"

ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -pix_fmt yuv420p -c:a aac "$m/clip.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "color=c=0x2060c0:s=320x240,drawbox=x=80:y=60:w=160:h=120:color=yellow:t=fill" \
  -frames:v 1 "$m/picture.png"
ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=60x40 -frames:v 1 "$m/mark.png"
cat > "$m/title.seix" <<XML
<?xml version="1.0" encoding="UTF-8" ?>
<seix version="1" frameRate="25">
  <segment>
    <clip via="12" src="$m/clip.mp4" importer="FFImporter" start="500" end="3500"
          crop="40 20 40 20" reserved="0 0" pad="0 30 0 30" trailing="0 0" />
    <effect element="0" name="gray" />
    <effect element="1" name="reverse"><p n="mirror" v="1" /><p n="vertical" v="0" /></effect>
    <overlay element="2" src="$m/mark.png" marker="-1" layer="0" x="24" y="24" kind="3" w="65535" h="65535"
             left="0" top="0" startMs="0" endMs="0" startAlpha="0" endAlpha="0" />
    <overlay element="3" src="SimpleHTMLTextImporter://"
             markup="&lt;font size=&quot;40&quot; color=&quot;#FFFFFF00&quot; face=&quot;Arial&quot; fontstyle=&quot;bold &quot;&gt;Title&lt;/font&gt;"
             marker="-1" layer="0" x="300" y="250" kind="3" w="65535" h="65535"
             left="0" top="0" startMs="0" endMs="0" startAlpha="0" endAlpha="0" />
  </segment>
</seix>
XML

# One screen per run: play SOURCE in the background, shoot at the given
# seconds, wait for the end.
shoot() { # name source "seconds..." vindel-play options...
  local name=$1 source=$2 times=$3
  shift 3
  [ -f "$source" ] || return 0
  xvfb-run -a -s "-screen 0 800x480x24" bash -c '
    "$0" "$1" --surface 640x360 --audio null --stats "${@:4}" > "$3.stats" &
    pid=$!
    last=0
    for t in $2; do
      sleep "$(awk -v a="$t" -v b="$last" "BEGIN { print a - b }")"
      last=$t
      import -window root "$3-$t.png"
    done
    wait $pid' "$bin/vindel-play" "$source" "$times" "$out/$name" "$@"
  echo "$name: $(tr '\n' ' ' < "$out/$name.stats")"
}

shoot clip "$m/clip.mp4" "2.5 3.5" --effects gray,brightness_contrast:brightness=20,reverse:mirror=1 \
  --watermark "Live & mirrored"
shoot title "$m/title.seix" "1.5 2.5"
shoot picture "$m/picture.png" "1" --seconds 2
"$bin/vindel-play" "$m/clip.mp4" --seek 2000 --snapshot "$out/snapshot-2000.png" --effects invert
ls "$out"/*.png
