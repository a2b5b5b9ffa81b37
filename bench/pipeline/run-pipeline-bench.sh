#!/usr/bin/env bash
# The whole DVD job against the same work done by outside tools, side by
# side in one run. A project of four 60-second PAL titles and one menu page
# with three buttons:
#   ours:    mastrel-run (the converter runs four titles at once)
#   outside: four `ffmpeg -target pal-dvd` commands one after another, the
#            menu encoded by ffmpeg and multiplexed by spumux, then dvdauthor
# with the same encoder settings (bit rate, GOP 15, 2 B-pictures, closed
# GOPs, AC-3 192 kbit/s). Prints both times, the ratio (goal <= 0.5 on a
# machine of at least 4 cores) and the core count. Not run in CI.
#
# usage: bench/pipeline/run-pipeline-bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/pipeline-bench-XXXXXX")}
bin="$build/bin"
[ -x "$bin/mastrel-run" ] || { echo "no $bin/mastrel-run: build first" >&2; exit 1; }
mkdir -p "$work/media"
work=$(realpath "$work")
m="$work/media"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"; mkdir -p -m 0700 "$XDG_RUNTIME_DIR"; fi
export DVDSTUDIO_LOG_DIR="$work/log"

# Sources: camera-like clips (moving pattern, noise) that are not already DVD streams.
for i in 1 2 3 4; do
  [ -f "$m/title$i.mp4" ] || ffmpeg -nostdin -loglevel error -f lavfi \
    -i "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t+u,hue=h=$((i * 60))" \
    -f lavfi -i "sine=frequency=$((300 + 100 * i)):sample_rate=48000" -t 60 \
    -c:v libx264 -preset ultrafast -crf 16 -pix_fmt yuv420p -c:a aac "$m/title$i.mp4"
  "$bin/seix" make "$m/title$i.seix" --pal "$m/title$i.mp4" >/dev/null 2>&1
done
(cd "$m" &&
  convert -size 720x576 gradient:'#1d3557-#0b132b' background.png &&
  convert -size 720x576 xc:none normal.png &&
  convert -size 720x576 xc:none -fill '#e63946' -draw 'rectangle 40,360 190,400' \
    -draw 'rectangle 240,360 390,400' -draw 'rectangle 440,360 590,400' highlight.png &&
  convert highlight.png -fill '#a8dadc' -opaque '#e63946' select.png)
"$bin/seix" make "$m/menu.seix" --pal "$m/background.png" >/dev/null 2>&1

button() { echo "<Button><position x0=\"$1\" y0=\"360\" xd=\"$(($1 + 150))\" yd=\"400\" /><FunDescribe function=\"0\" vtsID=\"$2\" isMenu=\"0\" langID=\"0\" pgcID=\"0\" chapterID=\"0\" /></Button>"; }
titles=""
for i in 1 2 3 4; do
  titles="$titles<SubTitle TitleID=\"$i\"><TitleMenu><Language lang=\"en\" pgcCount=\"0\" /></TitleMenu><TitlePGC TitlePGCCount=\"1\"><SourceDescribe cellCount=\"1\" seixPath=\"$m/title$i.seix\"><CellStart Cell-ID=\"-1\" time=\"0\" /></SourceDescribe></TitlePGC></SubTitle>"
done
rm -rf "$work/ours"
cat > "$work/project.xml" <<XML
<ProjectConfigure>
  <BaseInfo menumode="1" createMode="0" navMode="0" optimize="0" MaxRunningTaskNUM="4" CoreCpuCount="2" burnSpeed="4" outPutPath="$work/ours" profilePath="$bin/Profile/PAL.xml" discLable="BENCH" cdRomName="" />
  <VMGM><FPCNavMode fpc="0" /><Language lang="en" pgcCount="1"><MenuPGC cartoonSeix="" seixPath="$m/menu.seix">
    <BtnGroup norPath="$m/normal.png" helPath="$m/highlight.png" selPath="$m/select.png" start="0" end="-1" buttonCount="3">
    $(button 40 1) $(button 240 2) $(button 440 3)</BtnGroup></MenuPGC></Language></VMGM>
  <Title TitleCount="4">$titles</Title>
</ProjectConfigure>
XML

now() { date +%s.%N; }
t0=$(now)
"$bin/mastrel-run" "$work/project.xml" >/dev/null
t1=$(now)

# The same work with the outside tools.
rm -rf "$work/outside" && mkdir -p "$work/outside"
o="$work/outside"
t2=$(now)
enc="-target pal-dvd -b:v 4808k -maxrate 9000k -bufsize 1835k -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 -c:a ac3 -b:a 192k -ar 48000 -ac 2"
for i in 1 2 3 4; do
  ffmpeg -nostdin -loglevel error -y -i "$m/title$i.mp4" $enc "$o/title$i.mpg"
done
ffmpeg -nostdin -loglevel error -y -loop 1 -i "$m/background.png" -f lavfi -i anullsrc=r=48000:cl=stereo \
  -t 5 $enc "$o/menu.mpg"
cat > "$o/menu.xml" <<XML
<subpictures><stream><spu start="00:00:00" image="$m/normal.png" highlight="$m/highlight.png" select="$m/select.png" force="yes">
<button name="1" x0="40" y0="360" x1="190" y1="400" up="3" down="2" left="3" right="2"/>
<button name="2" x0="240" y0="360" x1="390" y1="400" up="1" down="3" left="1" right="3"/>
<button name="3" x0="440" y0="360" x1="590" y1="400" up="2" down="1" left="2" right="1"/>
</spu></stream></subpictures>
XML
VIDEO_FORMAT=PAL spumux -m dvd "$o/menu.xml" < "$o/menu.mpg" > "$o/menu.vob" 2>/dev/null
cat > "$o/author.xml" <<XML
<dvdauthor dest="$o/DVD">
  <vmgm><menus><video format="pal" aspect="4:3"/><pgc><button>jump title 1;</button><button>jump title 2;</button><button>jump title 3;</button><vob file="$o/menu.vob" pause="inf"/></pgc></menus></vmgm>
  <titleset><titles><video format="pal" aspect="4:3"/>
    <pgc><vob file="$o/title1.mpg"/></pgc><pgc><vob file="$o/title2.mpg"/></pgc><pgc><vob file="$o/title3.mpg"/></pgc><pgc><vob file="$o/title4.mpg"/></pgc>
  </titles></titleset>
</dvdauthor>
XML
dvdauthor -x "$o/author.xml" 2>/dev/null
t3=$(now)

ours=$(echo "$t1 - $t0" | bc -l)
outside=$(echo "$t3 - $t2" | bc -l)
printf 'cores %d\n' "$(nproc)"
printf 'mastrel-run (4 processes)          %7.2f s\n' "$ours"
printf 'ffmpeg x4 + spumux + dvdauthor     %7.2f s\n' "$outside"
printf 'ratio %.2f (goal <= 0.50 on >= 4 cores)\n' "$(echo "$ours / $outside" | bc -l)"
lsdvd "$work"/ours/*/ 2>/dev/null | grep -c '^Title' | xargs printf 'titles on our disc: %s\n'
