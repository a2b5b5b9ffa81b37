#!/usr/bin/env bash
# dvd-job.sh OUT_FOLDER [--ntsc] [--menu-mode 0|1|2] [--create-mode N] [--title-seconds N]
#            [--prepare-only] [--bin PROGRAM_FOLDER]
#
# A whole DVD job the way the program makes one: generated clips and menu
# pictures become ".seix" timelines (seix make), an engine project file names
# them, and mastrel-run turns it into a DVD-Video folder, which lsdvd lists.
# Two titles (the first with three chapters), a main menu with three buttons
# over a motion background, and in menu mode 2 a chapter menu for title 1.
set -euo pipefail

out=""; standard=pal; menu_mode=1; create_mode=0; title_seconds=6; run=1
bin="$(cd "$(dirname "$0")/../.." && pwd)/build/bin"
while [ $# -gt 0 ]; do
  case "$1" in
    --ntsc) standard=ntsc ;;
    --menu-mode) menu_mode="$2"; shift ;;
    --create-mode) create_mode="$2"; shift ;;
    --title-seconds) title_seconds="$2"; shift ;;
    --prepare-only) run=0 ;;
    --bin) bin="$2"; shift ;;
    -*) echo "dvd-job.sh: unknown option $1" >&2; exit 2 ;;
    *) out="$1" ;;
  esac
  shift
done
[ -n "$out" ] || { echo "usage: dvd-job.sh OUT_FOLDER [--ntsc] [--menu-mode 0|1|2] [--create-mode N]" >&2; exit 2; }
mkdir -p "$out/media"
out="$(cd "$out" && pwd)"
m="$out/media"
# Qt-based tools want a private runtime folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
if [ "$standard" = ntsc ]; then profile="$bin/Profile/NTSC.xml"; height=480; seixflag=--ntsc; else profile="$bin/Profile/PAL.xml"; height=576; seixflag=--pal; fi

clip() { # name pattern seconds
  ffmpeg -nostdin -y -loglevel error -f lavfi -i "$2=size=640x360:rate=30" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100" -t "$3" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$m/$1.mp4"
}
clip title1 testsrc2 "$title_seconds"
clip title2 smptebars 4
clip motion mandelbrot 3

# Menu pictures at the disc size: a background, and the button layers
# (nothing in the normal state, one colour highlighted, another selected).
boxes=(-draw 'rectangle 40,360 190,400' -draw 'rectangle 240,360 390,400' -draw 'rectangle 440,360 590,400')
chapter_boxes=(-draw 'rectangle 40,360 190,400' -draw 'rectangle 200,360 350,400' -draw 'rectangle 360,360 510,400'
               -draw 'rectangle 520,360 670,400')
(cd "$m" &&
  convert -size "720x$height" gradient:'#1d3557-#0b132b' -fill '#f1faee' "${boxes[@]}" background.png &&
  convert -size "720x$height" gradient:'#1d3557-#0b132b' chapters-bg.png &&
  convert -size "720x$height" xc:none normal.png &&
  convert -size "720x$height" xc:none -fill '#e63946' "${boxes[@]}" highlight.png &&
  convert -size "720x$height" xc:none -fill '#a8dadc' "${boxes[@]}" select.png &&
  convert -size "720x$height" xc:none -fill '#e63946' "${chapter_boxes[@]}" chapter-highlight.png &&
  convert -size "720x$height" xc:none -fill '#a8dadc' "${chapter_boxes[@]}" chapter-select.png)

for name in title1 title2 motion; do "$bin/seix" make "$m/$name.seix" $seixflag "$m/$name.mp4" >/dev/null; done
"$bin/seix" make "$m/main.seix" $seixflag "$m/background.png" >/dev/null
"$bin/seix" make "$m/chapters.seix" $seixflag "$m/chapters-bg.png" >/dev/null

button() { # x0 function vtsID pgcID chapterID
  echo "<Button><position x0=\"$1\" y0=\"360\" xd=\"$(($1 + 150))\" yd=\"400\" />"\
"<FunDescribe function=\"$2\" vtsID=\"$3\" isMenu=\"0\" langID=\"0\" pgcID=\"$4\" chapterID=\"$5\" /></Button>"
}
main_menu=""
if [ "$menu_mode" != 0 ]; then
  main_menu="<MenuPGC cartoonSeix=\"$m/motion.seix\" seixPath=\"$m/main.seix\">
  <BtnGroup norPath=\"$m/normal.png\" helPath=\"$m/highlight.png\" selPath=\"$m/select.png\" start=\"0\" end=\"-1\" buttonCount=\"3\">
  $(button 40 0 1 0 0) $(button 240 0 2 0 0) $(button 440 5 1 0 0)</BtnGroup></MenuPGC>"
fi
chapter_menu=""; chapter_count=0
if [ "$menu_mode" = 2 ]; then
  chapter_count=1
  chapter_menu="<MenuPGC cartoonSeix=\"\" seixPath=\"$m/chapters.seix\">
  <BtnGroup norPath=\"$m/normal.png\" helPath=\"$m/chapter-highlight.png\" selPath=\"$m/chapter-select.png\" start=\"0\" end=\"-1\" buttonCount=\"4\">
  $(button 40 3 1 0 1) $(button 200 3 1 0 2) $(button 360 3 1 0 3) $(button 520 8 0 1 0)</BtnGroup></MenuPGC>"
fi
main_count=$([ "$menu_mode" = 0 ] && echo 0 || echo 1)
fpc=$([ "$menu_mode" = 0 ] && echo 1 || echo 0)
cat > "$out/project.xml" <<XML
<ProjectConfigure>
  <BaseInfo menumode="$menu_mode" createMode="$create_mode" navMode="0" optimize="0" MaxRunningTaskNUM="2" CoreCpuCount="2" burnSpeed="4" outPutPath="$out/disc" profilePath="$profile" discLable="DEMO" cdRomName="" />
  <VMGM><FPCNavMode fpc="$fpc" /><Language lang="en" pgcCount="$main_count">$main_menu</Language></VMGM>
  <Title TitleCount="2">
    <SubTitle TitleID="1">
      <TitleMenu><Language lang="en" pgcCount="$chapter_count">$chapter_menu</Language></TitleMenu>
      <TitlePGC TitlePGCCount="1"><SourceDescribe cellCount="3" seixPath="$m/title1.seix">
        <CellStart Cell-ID="-1" time="0" /><CellStart Cell-ID="-1" time="2000" /><CellStart Cell-ID="-1" time="4000" />
      </SourceDescribe></TitlePGC>
    </SubTitle>
    <SubTitle TitleID="2">
      <TitleMenu><Language lang="en" pgcCount="0" /></TitleMenu>
      <TitlePGC TitlePGCCount="1"><SourceDescribe cellCount="1" seixPath="$m/title2.seix"><CellStart Cell-ID="-1" time="0" /></SourceDescribe></TitlePGC>
    </SubTitle>
  </Title>
</ProjectConfigure>
XML

[ "$run" = 1 ] || exit 0
"$bin/mastrel-run" "$out/project.xml"
for disc in "$out"/disc/*/; do
  [ -d "$disc/VIDEO_TS" ] && lsdvd "$disc" 2>/dev/null | grep -E '^(Title|Disc)' || true
done
