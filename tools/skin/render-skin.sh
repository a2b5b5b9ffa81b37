#!/usr/bin/env bash
# Renders the program's skin from the SVG sources in resources/skin and
# generates its chimes: writes the pictures and skin.qrc into WORK, the
# sounds into SOUND_DIR. rcc then packs WORK/skin.qrc into "skin.rcc".
# Usage: render-skin.sh SKIN_SRC WORK SOUND_DIR "PRODUCT NAME" VERSION
set -euo pipefail
src=$1 work=$2 sound=$3 product=$4 version=$5
mkdir -p "$work/files" "$sound"
out=$work/files

# One palette for every picture (the style sheet uses the same values).
muted='#aab8c6' bright='#ffffff' accent='#f0a13a' dim='#52667c' ink='#1f2b38'

render() { # svg png width height [sed expressions...]
  local svg=$1 png=$2 w=$3 h=$4; shift 4
  local tmp; tmp=$(mktemp --suffix=.svg -p "$work")
  if [ $# -gt 0 ]; then sed "$@" "$svg" > "$tmp"; else cp "$svg" "$tmp"; fi
  rsvg-convert -w "$w" -h "$h" -o "$png" "$tmp"
  rm -f "$tmp"
}

# Title-bar glyphs in their two states, at 1x and 2x.
for g in settings help minimize maximize restore close menu; do
  for state in normal:$muted hover:$bright pressed:$accent; do
    name=${state%%:*} colour=${state#*:}
    render "$src/glyphs/$g.svg" "$out/tb-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Page-button glyphs in the states of a checkable tool button.
for g in source menu preview burn; do
  for state in normal:$muted hover:$bright checked:$accent disabled:$dim; do
    name=${state%%:*} colour=${state#*:}
    render "$src/pages/$g.svg" "$out/page-$g-$name.png" 32 32 -e "s/@FG@/$colour/g"
  done
done

# Menu canvas tool glyphs in the states of a checkable tool button.
for g in background text music thumbnail ratio; do
  for state in normal:$muted hover:$bright checked:$accent disabled:$dim; do
    name=${state%%:*} colour=${state#*:}
    render "$src/menutools/$g.svg" "$out/menutool-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Disc preview transport and remote-control glyphs.
for g in play pause stop prev next volume mute discmenu enter up down left right; do
  for state in normal:$muted hover:$bright pressed:$accent disabled:$dim; do
    name=${state%%:*} colour=${state#*:}
    render "$src/preview/$g.svg" "$out/pv-$g-$name.png" 24 24 -e "s/@FG@/$colour/g"
  done
done

# Slideshow editor glyphs in the states of a tool button.
for g in play pause stop rotate-left rotate-right up down remove browse sound muted bold italic underline strikeout; do
  for state in normal:$dim hover:$accent checked:$accent disabled:$muted; do
    name=${state%%:*} colour=${state#*:}
    render "$src/slideshow/$g.svg" "$out/ss-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Logo and application icon, several sizes in one ".ico".
for s in 16 24 28 32 48 64 128; do render "$src/art/logo.svg" "$work/logo-$s.png" "$s" "$s"; done
convert "$work"/logo-{16,24,32,48,64,128}.png "$out/logo.ico"
cp "$out/logo.ico" "$out/app.ico"
cp "$work/logo-64.png" "$out/logo.png"

# Splash with the product name and version (escaped for XML and sed).
esc() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/[\/&]/\\&/g'; }
render "$src/art/splash.svg" "$out/start.png" 520 300 \
  -e "s/@PRODUCT@/$(esc "$product")/" -e "s/@VERSION@/$(esc "$version")/"

for k in info quest warn crit; do render "$src/art/msg-$k.svg" "$out/messagebox-$k.png" 40 39; done
render "$src/art/nomenu-4x3.svg" "$out/nomenu4x3.png" 320 240
render "$src/art/nomenu-16x9.svg" "$out/nomenu16x9.png" 427 240
render "$src/art/blackbg.svg" "$out/blackbg4x3.png" 720 540
render "$src/art/blackbg.svg" "$out/blackbg16x9.png" 720 404
render "$src/art/estimate-handle.svg" "$out/estimate-handle.png" 1600 14
render "$src/art/waiting-bg.svg" "$out/waiting-bg.png" 280 120

# Video editor glyphs: light states for its dark player bar, ink ones for
# the light tab pages.
for g in play pause stop playclip markin markout mirror vflip speaker muted bold italic underline strike \
         brightness contrast saturation; do
  for state in normal:$muted hover:$bright checked:$accent disabled:$dim ink:$ink; do
    name=${state%%:*} colour=${state#*:}
    render "$src/editor/$g.svg" "$out/ed-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Trim bar of the video editor: two handles, track, played stretch, knob.
for t in start:10:22 end:10:22 bg:64:6 gone:64:6 slider:16:16 thumb:16:16; do
  IFS=: read -r name w h <<< "$t"
  render "$src/trimbar/trim-$name.svg" "$out/trim-$name.png" "$w" "$h"
done

# Menu dialog glyphs (next frame, browse) and the chapter slider's marker.
for g in nextframe browse; do
  for state in ink:$ink hover:$accent disabled:$muted; do
    name=${state%%:*} colour=${state#*:}
    render "$src/menudialogs/$g.svg" "$out/md-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done
render "$src/menudialogs/marker.svg" "$out/md-marker.png" 10 9 -e "s/@FG@/$accent/g" -e "s/@EDGE@/$ink/g"

# Waiting animation: twelve frames of the spinner as a looping GIF.
for i in $(seq 0 11); do
  render "$src/art/spinner.svg" "$work/spin-$(printf %02d "$i").png" 48 48 -e "s/@ANGLE@/$((i * 30))/"
done
ffmpeg -nostdin -loglevel error -y -framerate 12 -i "$work/spin-%02d.png" \
  -filter_complex "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse" \
  -loop 0 "$out/waiting.gif"

# Menu page: structure-tree and tool-button glyphs, gallery cell grounds.
for g in main-menu title-page title-node chapter-page chapter-node remark-page; do
  render "$src/menupage/$g.svg" "$out/menu-$g.png" 16 16 -e "s/@FG@/$muted/g"
done
for g in two-level three-level create-chapter playback; do
  for state in normal:$muted hover:$bright checked:$accent disabled:$dim; do
    name=${state%%:*} colour=${state#*:}
    render "$src/menupage/$g.svg" "$out/menu-$g-$name.png" 18 18 -e "s/@FG@/$colour/g"
  done
done
render "$src/menupage/cell-normal.svg" "$out/menu-cell-normal.png" 88 64
render "$src/menupage/cell-selected.svg" "$out/menu-cell-selected.png" 88 64
# Source list: the three node backgrounds and the small glyphs of its buttons.
for n in title video picgroup; do render "$src/source/node-$n.svg" "$out/source-node-$n.png" 76 48; done
for g in expand collapse add edit up down clear help; do
  for state in normal:$dim hover:$accent disabled:$muted; do
    name=${state%%:*} colour=${state#*:}
    render "$src/source/$g.svg" "$out/source-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Small tool buttons of the output page: browse, open, tip, eject, refresh.
for g in browse open tip eject refresh; do
  for state in normal:$dim hover:$accent disabled:$muted; do
    name=${state%%:*} colour=${state#*:}
    render "$src/output/$g.svg" "$out/out-$g-$name.png" 16 16 -e "s/@FG@/$colour/g"
  done
done

# Step marks of the progress dialog: done, failed, and a small spinner.
render "$src/output/done.svg" "$out/step-done.png" 16 16 -e "s/@FG@/#3f9b5a/g"
render "$src/output/error.svg" "$out/step-error.png" 16 16 -e "s/@FG@/#d64541/g"
for i in $(seq 0 11); do
  render "$src/art/spinner.svg" "$work/step-spin-$(printf %02d "$i").png" 16 16 -e "s/@ANGLE@/$((i * 30))/"
done
ffmpeg -nostdin -loglevel error -y -framerate 12 -i "$work/step-spin-%02d.png" \
  -filter_complex "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse" \
  -loop 0 "$out/step-running.gif"

# The four actions of the burn-finished dialog.
for g in again another return exit; do
  render "$src/output/$g.svg" "$out/finish-$g.png" 40 40 -e "s/@FG@/$ink/g" -e "s/@AC@/$accent/g"
done

# Disc-size buttons of the estimate: single and dual layer, with the size.
for d in d5:4.7G:0 d9:8.5G:1; do
  IFS=: read -r name size layer <<< "$d"
  for state in normal:$dim checked:$ink disabled:$muted; do
    sname=${state%%:*} colour=${state#*:}
    render "$src/estimate/disc.svg" "$out/disc-$name-$sname.png" 40 22 -e "s/@FG@/$colour/g" \
      -e "s/@SIZE@/$size/" -e "s/@LAYER@/$layer/"
  done
done

cp "$src/skin.css" "$out/skin.css"
# Pictures kept as they are (drawn elsewhere or plain fills) join the skin too.
for f in "$src"/*.png; do [ -e "$f" ] && cp "$f" "$out/"; done

# Chimes: decaying sine partials, 44.1 kHz mono 16 bit.
chime() { # file expression seconds
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "aevalsrc='$2':s=44100:d=$3" \
    -ac 1 -c:a pcm_s16le "$sound/$1"
}
chime notify.wav "0.30*sin(2*PI*880*t)*exp(-6*t)+0.15*sin(2*PI*1320*t)*exp(-8*t)" 0.6
chime warning.wav "0.32*(lt(t,0.16)*sin(2*PI*740*t)*exp(-10*t)+gte(t,0.16)*sin(2*PI*587*t)*exp(-7*(t-0.16)))" 0.7
chime error.wav "0.34*(lt(t,0.14)*sin(2*PI*392*t)+gte(t,0.14)*sin(2*PI*311*t)*exp(-5*(t-0.14)))*(0.6+0.4*sin(2*PI*6*t))" 0.75

{
  echo '<!DOCTYPE RCC><RCC version="1.0"><qresource prefix="/">'
  (cd "$out" && for f in *; do echo "  <file>$f</file>"; done)
  echo '</qresource></RCC>'
} > "$work/skin.qrc.in"
sed 's#<file>\(.*\)</file>#<file alias="\1">files/\1</file>#' "$work/skin.qrc.in" > "$work/skin.qrc"
