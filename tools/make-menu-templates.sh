#!/usr/bin/env bash
# Draws the program's own menu templates and writes their description files
# into resources/StandardTemplates:
#
#   StandardTemplates/<group>/<template>/Pattern.xml   index of one template
#   .../<template>/menus/<kind>_<aspect>.xml           one file per menu and shape
#   .../<template>/art/*.png (*.mp4)                   backgrounds, buttons, masks
#   StandardTemplates/Common/Button/<set>/Btn.xml      the shared button looks
#
# Menu pages are laid out on a 720 x 540 canvas (4:3) or 720 x 404 (16:9).
# Highlight and select pictures are masks: one opaque colour on transparent,
# drawn without anti-aliasing, because the program recolours every visible
# pixel and the DVD subpicture allows four colours.
#
# Needs ImageMagick (convert), ffmpeg with libx264, and fonts-liberation.
# Run from anywhere; the output is rewritten as a whole.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)/resources/StandardTemplates"
FONT_DIR=/usr/share/fonts/truetype/liberation
SANS_BOLD=$FONT_DIR/LiberationSans-Bold.ttf
SERIF_BOLD=$FONT_DIR/LiberationSerif-Bold.ttf
CONVERT=${CONVERT:-convert}

for tool in "$CONVERT" ffmpeg; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -f "$SANS_BOLD" ] || { echo "missing fonts-liberation" >&2; exit 1; }

# Reproducible PNG files: no time stamps, no comments.
png_opts=(-strip -define png:exclude-chunks=date,time -define png:compression-level=9)

im() { "$CONVERT" "$@"; }

# ---------------------------------------------------------------- pictures

# Opaque mask shapes. mask_ring W H border colour file: a rounded frame ring.
mask_ring() {
  local w=$1 h=$2 b=$3 file=$4
  im -size "${w}x${h}" xc:none +antialias -fill white \
     -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 10,10" \
     \( -size "${w}x${h}" xc:none +antialias -fill white -draw "rectangle $b,$b $((w - 1 - b)),$((h - 1 - b))" \) \
     -compose DstOut -composite "${png_opts[@]}" "PNG32:$file"
}

# mask_fill W H radius file: a filled rounded rectangle (a window's shape).
mask_fill() {
  local w=$1 h=$2 r=$3 file=$4
  im -size "${w}x${h}" xc:none +antialias -fill white \
     -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $r,$r" "${png_opts[@]}" "PNG32:$file"
}

# mask_underline W H file: a bar under a text button and a dot before it.
mask_underline() {
  local w=$1 h=$2 file=$3
  im -size "${w}x${h}" xc:none +antialias -fill white \
     -draw "rectangle 18,$((h - 6)) $((w - 19)),$((h - 2))" \
     -draw "circle 9,$((h / 2)) 9,$((h / 2 + 5))" "${png_opts[@]}" "PNG32:$file"
}

# mask_pill W H file: the whole pill of a text button, for the select state.
mask_pill() {
  local w=$1 h=$2 file=$3
  local r=$((h / 2 - 1))
  im -size "${w}x${h}" xc:none +antialias -fill white \
     -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $r,$r" \
     \( -size "${w}x${h}" xc:none +antialias -fill white \
        -draw "roundrectangle 5,5 $((w - 6)),$((h - 6)) $((r - 5)),$((r - 5))" \) \
     -compose DstOut -composite "${png_opts[@]}" "PNG32:$file"
}

# mask_empty W H file: a fully transparent state picture.
mask_empty() {
  im -size "$1x$2" xc:none "${png_opts[@]}" "PNG32:$3"
}

# Icon shapes on a 48 x 48 grid, as ImageMagick draw primitives.
icon_shape() {
  case $1 in
    prev) echo "polygon 30,10 12,24 30,38 30,30 38,30 38,18 30,18" ;;
    next) echo "polygon 18,10 36,24 18,38 18,30 10,30 10,18 18,18" ;;
    back) echo "polygon 10,20 22,8 22,15 34,15 40,21 40,38 32,38 32,24 22,24 22,32" ;;
    home) echo "polygon 24,8 41,23 36,23 36,40 28,40 28,30 20,30 20,40 12,40 12,23 7,23" ;;
  esac
}

# icon VISIBLE: a round button with its symbol. icon KIND fill symbol file
icon() {
  local kind=$1 fill=$2 symbol=$3 file=$4
  im -size 48x48 xc:none -fill "$fill" -stroke "$symbol" -strokewidth 2 -draw "circle 24,24 24,2" \
     -stroke none -fill "$symbol" -draw "$(icon_shape "$kind")" "${png_opts[@]}" "PNG32:$file"
}

# icon_mask KIND ring|solid file: the highlight (ring) or select (disc) mask.
icon_mask() {
  local kind=$1 style=$2 file=$3
  if [ "$style" = ring ]; then
    im -size 48x48 xc:none +antialias -fill none -stroke white -strokewidth 4 \
       -draw "circle 24,24 24,3" "${png_opts[@]}" "PNG32:$file"
  else
    im -size 48x48 xc:none +antialias -fill white -draw "circle 24,24 24,2" \
       \( -size 48x48 xc:none +antialias -fill white -draw "$(icon_shape "$kind")" \) \
       -compose DstOut -composite "${png_opts[@]}" "PNG32:$file"
  fi
}

# pill W H fill edge file: the visible back of a text button.
pill() {
  local w=$1 h=$2 fill=$3 edge=$4 file=$5
  local r=$((h / 2 - 1))
  im -size "${w}x${h}" xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 \
     -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) $r,$r" "${png_opts[@]}" "PNG32:$file"
}

# frame W H inset edge fill file: a picture frame with a transparent window.
frame() {
  local w=$1 h=$2 inset=$3 edge=$4 fill=$5 file=$6
  im -size "${w}x${h}" xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 \
     -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 12,12" \
     -fill none -stroke "$edge" -strokewidth 1 \
     -draw "rectangle $((inset - 1)),$((inset - 1)) $((w - inset)),$((h - inset))" \
     \( -size "${w}x${h}" xc:none +antialias -fill white \
        -draw "rectangle $inset,$inset $((w - 1 - inset)),$((h - 1 - inset))" \) \
     -compose DstOut -composite "${png_opts[@]}" "PNG32:$file"
}

# panel W H fill edge file: a soft text panel for the notes page.
panel() {
  local w=$1 h=$2 fill=$3 edge=$4 file=$5
  im -size "${w}x${h}" xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 \
     -draw "roundrectangle 1,1 $((w - 2)),$((h - 2)) 18,18" "${png_opts[@]}" "PNG32:$file"
}

# ------------------------------------------------------------- backgrounds

bg_harbour() { # W H file
  local w=$1 h=$2 file=$3
  local horizon=$((h * 62 / 100))
  # The sun (down to 18.5% of the height) stays above the top thumbnail row
  # and the main menu's window, which start at about 20% and 28%.
  local sx=$((w * 88 / 100)) sy=$((h * 10 / 100))
  im -size "${w}x${h}" gradient:'#0c223d-#1f5582' \
     -fill '#f2c14e22' -draw "circle $sx,$sy $sx,$((sy - h * 85 / 1000))" \
     -fill '#f2c14e40' -draw "circle $sx,$sy $sx,$((sy - h * 45 / 1000))" \
     -fill '#0a1c33' -draw "rectangle 0,$horizon $w,$h" \
     -fill '#f2c14e' -draw "rectangle 0,$horizon $w,$((horizon + 2))" \
     -fill '#ffffff14' -draw "rectangle $((w * 10 / 100)),$((horizon + 20)) $((w * 45 / 100)),$((horizon + 23))" \
     -fill '#ffffff10' -draw "rectangle $((w * 55 / 100)),$((horizon + 45)) $((w * 90 / 100)),$((horizon + 48))" \
     -fill '#f2c14e30' -draw "rectangle $((w * 70 / 100)),$((horizon + 8)) $((w * 86 / 100)),$((horizon + 11))" \
     "${png_opts[@]}" "PNG24:$file"
}

bg_creme() { # W H file
  local w=$1 h=$2 file=$3
  # The bottom band starts below the navigation buttons (which end at 512 of
  # 540 and 378 of 404).
  im -size "${w}x${h}" gradient:'#fbf3e6-#efdcbf' \
     -fill '#c8843a' -draw "rectangle 0,0 $w,$((h * 3 / 100))" \
     -fill '#a8652a' -draw "rectangle 0,$((h * 3 / 100)) $w,$((h * 3 / 100 + 2))" \
     -fill '#c8843a' -draw "rectangle 0,$((h * 96 / 100)) $w,$h" \
     -fill '#c8843a30' -draw "circle $((w * 88 / 100)),$((h * 84 / 100)) $((w * 88 / 100)),$((h * 66 / 100))" \
     -fill '#c8843a20' -draw "circle $((w * 8 / 100)),$((h * 80 / 100)) $((w * 8 / 100)),$((h * 70 / 100))" \
     "${png_opts[@]}" "PNG24:$file"
}

# The moving background: slowly turning colour bands, a few seconds long.
video_aurora() { # W H file
  local w=$1 h=$2 file=$3
  ffmpeg -nostdin -loglevel error -y -f lavfi \
    -i "gradients=s=${w}x${h}:c0=0x071a2c:c1=0x0f5c55:c2=0x3b2468:c3=0x0b2f4a:n=4:seed=7:speed=0.03:d=4:r=25" \
    -vf "format=yuv420p" -c:v libx264 -preset slow -crf 30 -g 50 -threads 1 -an \
    -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact "$file"
}

# The still shown for the moving background: its first picture.
video_still() { # video file
  ffmpeg -nostdin -loglevel error -y -i "$1" -frames:v 1 -f image2pipe -vcodec png - |
    im png:- "${png_opts[@]}" "PNG24:$2"
}

# ----------------------------------------------------------- XML snippets

# Fixed-position back picture. backpict PATH X Y W H [SUBRECT_XML]
backpict() {
  local sub=${6:-'<ReleativeSubPict bReleSubPict="0"/>'}
  printf '<BackPictProperty bEditScal="1" bEditMove="1" bEditSel="1" bEditSet="0" bEditDel="0" BackPictPath="%s" eAppearance="3" InTime="0" EndTime="0" Width="%s" Height="%s"><Position x0="%s" y0="%s"/>%s</BackPictProperty>' \
    "$1" "$4" "$5" "$2" "$3" "$sub"
}

font() { # SIZE FAMILY R G B BOLD
  printf '<CharBasicInfo Size="%s" Font="%s" R="%s" G="%s" B="%s" A="255" Incline="0" Bold="%s" UnderLine="0" StrikeOut="0"/>' \
    "$1" "$2" "$3" "$4" "$5" "$6"
}

# A fixed text. text NAME X Y W H FONT_XML
text() {
  printf '<Node><CharacterProerty Name="%s" bEditScal="1" bEditMove="1" bEditSel="1" bEditSet="0" bEditDel="1" Width="%s" Height="%s" eAppearance="3" InTime="0" EndTime="0">%s<Position x0="%s" y0="%s"/></CharacterProerty></Node>' \
    "$1" "$4" "$5" "$6" "$2" "$3"
}

# state pictures of a button: base name of art/<base>_{hlt,sel,nor}.png
states() {
  printf 'HltPath="art/%s_hlt.png" SelPath="art/%s_sel.png" NorPath="art/%s_nor.png"' "$1" "$1" "$1"
}

# A text button. text_button FUNCTION LABEL X Y W H FONT_XML
text_button() {
  local fn=$1 label=$2 x=$3 y=$4 w=$5 h=$6
  printf '<Node><BtnBasicProperty eBtnClass="1" eBtnFunction="%s" MVx0="%s" MVy0="%s" Width="%s" Height="%s" %s/>%s<CharacterProerty Name="%s" bEditScal="0" bEditMove="1" bEditSel="1" bEditSet="0" bEditDel="0" Width="%s" Height="%s" eAppearance="3" InTime="0" EndTime="0">%s<Position x0="%s" y0="%s"/></CharacterProerty></Node>' \
    "$fn" "$x" "$y" "$w" "$h" "$(states pill)" "$(backpict art/pill.png "$x" "$y" "$w" "$h")" \
    "$label" "$((w - 40))" "$((h - 8))" "$7" "$((x + 30))" "$((y + 4))"
}

# A switch button (48 x 48). switch_button FUNCTION ICON X Y
switch_button() {
  printf '<Node><BtnBasicProperty eBtnClass="3" eBtnFunction="%s" MVx0="%s" MVy0="%s" Width="48" Height="48" %s/>%s</Node>' \
    "$1" "$3" "$4" "$(states "nav_$2")" "$(backpict "art/nav_$2.png" "$3" "$4" 48 48)"
}

# A thumbnail button. thumb_button FUNCTION X Y W H INSET ASPECT
# FUNCTION is 3 on title menus (plays the title) and 4 on chapter menus
# (plays the chapter); the project build turns any other code into a
# neutral jump, so a thumbnail would play nothing.
thumb_button() {
  local fn=$1
  shift
  local x=$1 y=$2 w=$3 h=$4 inset=$5 aspect=$6
  local sub
  sub=$(printf '<ReleativeSubPict bReleSubPict="1" x0="%s" y0="%s" Width="%s" Height="%s" MaskPath="art/thumb_%s_mask.png" OverlayPath=""/>' \
    "$inset" "$inset" "$((w - 2 * inset))" "$((h - 2 * inset))" "$aspect")
  printf '<Node><BtnBasicProperty eBtnClass="2" eBtnFunction="%s" MVx0="%s" MVy0="%s" Width="%s" Height="%s" %s/>%s</Node>' \
    "$fn" "$x" "$y" "$w" "$h" "$(states "thumb_$aspect")" \
    "$(backpict "art/thumb_${aspect}_frame.png" "$x" "$y" "$w" "$h" "$sub")"
}

still_back() { # PICTURE
  printf '<OriginalBack bPermission="0" eFileMode="0" Duration="0"/><StillBack bPermission="1" eFileMode="4" Duration="0" OriginalPath="%s" ShotPaht="%s"/>' "$1" "$1"
}

video_back() { # VIDEO STILL MILLISECONDS
  printf '<OriginalBack bPermission="0" eFileMode="0" Duration="0"/><StillBack bPermission="1" eFileMode="1" Duration="%s" OriginalPath="%s" ShotPaht="%s"/>' "$3" "$1" "$2"
}

# element CHARBTNS SWITCHES THUMBS DECOS TEXTS ADDFONT [INSTRUC]; each list
# argument is "count|nodes".
element() {
  local list
  printf '<Element><Buttons>'
  list=$1; printf '<CharacterBtn count="%s">%s</CharacterBtn>' "${list%%|*}" "${list#*|}"
  list=$2; printf '<SwitchBtn count="%s">%s</SwitchBtn>' "${list%%|*}" "${list#*|}"
  list=$3; printf '<SonVideoBtn count="%s">%s</SonVideoBtn>' "${list%%|*}" "${list#*|}"
  printf '</Buttons>'
  list=$4; printf '<BackPicture count="%s">%s</BackPicture>' "${list%%|*}" "${list#*|}"
  printf '<DecorateVideo count="0"/>'
  list=$5; printf '<Character count="%s">%s</Character>' "${list%%|*}" "${list#*|}"
  printf '<AddCharacter>%s</AddCharacter>' "$6"
  if [ -n "${7:-}" ]; then list=$7; printf '<InstrucWord count="%s">%s</InstrucWord>' "${list%%|*}" "${list#*|}"; fi
  printf '</Element>'
}

xml_file() { # FILE CONTENT
  { echo '<?xml version="1.0" encoding="UTF-8"?>'; echo "$2"; } >"$1"
}

# ------------------------------------------------------------ one template

# make_template GROUP FOLDER NAME GUID STYLE
#   STYLE: harbour | creme | aurora
make_template() {
  local group=$1 folder=$2 name=$3 guid=$4 style=$5
  local dir="$ROOT/$group/$folder"
  local art="$dir/art"
  rm -rf "$dir"
  mkdir -p "$art" "$dir/menus"

  local family fill edge ink accent r g b title_r title_g title_b sub_r sub_g sub_b heading_font
  case $style in
    harbour) family="Liberation Sans"; fill='#163a61'; edge='#f2c14e'; ink='#f5f7fa'; accent='#f2c14e'
             r=242; g=193; b=78; title_r=245; title_g=247; title_b=250; sub_r=242; sub_g=193; sub_b=78
             heading_font=$SANS_BOLD ;;
    creme)   family="Liberation Serif"; fill='#fff8ee'; edge='#a8652a'; ink='#4a2c17'; accent='#c8843a'
             r=190; g=70; b=40; title_r=74; title_g=44; title_b=23; sub_r=168; sub_g=101; sub_b=42
             heading_font=$SERIF_BOLD ;;
    aurora)  family="Liberation Sans"; fill='#0b2a3acc'; edge='#7ef2c8'; ink='#ffffff'; accent='#7ef2c8'
             r=126; g=242; b=200; title_r=255; title_g=255; title_b=255; sub_r=126; sub_g=242; sub_b=200
             heading_font=$SANS_BOLD ;;
  esac

  # Shared pieces of every page.
  pill 200 44 "$fill" "$edge" "$art/pill.png"
  mask_underline 200 44 "$art/pill_hlt.png"
  mask_pill 200 44 "$art/pill_sel.png"
  mask_empty 200 44 "$art/pill_nor.png"
  for kind in prev next back home; do
    icon "$kind" "$fill" "$accent" "$art/nav_$kind.png"
    icon_mask "$kind" ring "$art/nav_${kind}_hlt.png"
    icon_mask "$kind" solid "$art/nav_${kind}_sel.png"
    mask_empty 48 48 "$art/nav_${kind}_nor.png"
  done
  # Thumbnail buttons: 4:3 frames 180 x 135, 16:9 frames 176 x 99, window inset 8.
  frame 180 135 8 "$edge" "$fill" "$art/thumb_43_frame.png"
  frame 176 99 8 "$edge" "$fill" "$art/thumb_169_frame.png"
  mask_fill 164 119 6 "$art/thumb_43_mask.png"
  mask_fill 160 83 6 "$art/thumb_169_mask.png"
  mask_ring 180 135 5 "$art/thumb_43_hlt.png"
  mask_ring 180 135 9 "$art/thumb_43_sel.png"
  mask_empty 180 135 "$art/thumb_43_nor.png"
  mask_ring 176 99 5 "$art/thumb_169_hlt.png"
  mask_ring 176 99 9 "$art/thumb_169_sel.png"
  mask_empty 176 99 "$art/thumb_169_nor.png"
  # The main menu's title window.
  frame 330 248 10 "$edge" "$fill" "$art/window_43_frame.png"
  mask_fill 310 228 8 "$art/window_43_mask.png"
  frame 320 180 10 "$edge" "$fill" "$art/window_169_frame.png"
  mask_fill 300 160 8 "$art/window_169_mask.png"
  panel 600 300 "$fill" "$edge" "$art/panel_43.png"
  panel 600 230 "$fill" "$edge" "$art/panel_169.png"
  # A thin accent rule under headings.
  im -size 240x4 "xc:$accent" "${png_opts[@]}" "PNG24:$art/rule.png"

  # Backgrounds.
  local back43 back169
  case $style in
    harbour) bg_harbour 720 540 "$art/bg_43.png"; bg_harbour 720 404 "$art/bg_169.png"
             back43=$(still_back art/bg_43.png); back169=$(still_back art/bg_169.png) ;;
    creme)   bg_creme 720 540 "$art/bg_43.png"; bg_creme 720 404 "$art/bg_169.png"
             back43=$(still_back art/bg_43.png); back169=$(still_back art/bg_169.png) ;;
    aurora)  video_aurora 720 540 "$art/motion_43.mp4"; video_aurora 720 404 "$art/motion_169.mp4"
             video_still "$art/motion_43.mp4" "$art/bg_43.png"
             video_still "$art/motion_169.mp4" "$art/bg_169.png"
             back43=$(video_back art/motion_43.mp4 art/bg_43.png 4000)
             back169=$(video_back art/motion_169.mp4 art/bg_169.png 4000) ;;
  esac

  local title_font sub_font button_font add_font note_font
  title_font=$(font 40 "$family" $title_r $title_g $title_b 1)
  sub_font=$(font 18 "$family" $sub_r $sub_g $sub_b 0)
  button_font=$(font 22 "$family" $title_r $title_g $title_b 1)
  add_font=$(font 24 "$family" $title_r $title_g $title_b 0)
  note_font=$(font 20 "$family" $title_r $title_g $title_b 0)

  local aspect tag W H back
  for aspect in 43 169; do
    if [ $aspect = 43 ]; then W=720; H=540; back=$back43; tag=4x3; else W=720; H=404; back=$back169; tag=16x9; fi

    # ---- main menu: heading, date, three text buttons, one title window.
    local top bx by0 gap wx wy ww wh
    if [ $aspect = 43 ]; then top=40; bx=70; by0=200; gap=62; wx=330; wy=150; ww=330; wh=248
    else top=24; bx=60; by0=130; gap=58; wx=350; wy=112; ww=320; wh=180; fi
    local buttons
    buttons="3|$(text_button 1 Play $bx $by0 200 44 "$button_font")$(text_button 5 Scene $bx $((by0 + gap)) 200 44 "$button_font")$(text_button 2 Remark $bx $((by0 + 2 * gap)) 200 44 "$button_font")"
    local window
    window=$(printf '<SonVideo count="1"><SonNode bFullScreen="0" bEditScal="1" bEditMove="1" bEditSel="1" bEditSet="0" bEditDel="0" MaskPath="art/window_%s_mask.png" FramePath="" PicturePath="" MRx0="%s" MRy0="%s" Width="%s" Height="%s" eAppearance="3" InTime="0" EndTime="0"><Position x0="%s" y0="%s"/></SonNode></SonVideo>' \
      $aspect $((wx + 10)) $((wy + 10)) $((ww - 20)) $((wh - 20)) $((wx + 10)) $((wy + 10)))
    local main_element
    main_element=$(element "$buttons" "0|" "0|" \
      "2|<Node>$(backpict "art/window_${aspect}_frame.png" $wx $wy $ww $wh)</Node><Node>$(backpict art/rule.png 60 $((top + 54)) 240 4)</Node>" \
      "2|$(text "My DVD" 60 $top 600 52 "$title_font")$(text '$time' 60 $((top + 64)) 300 28 "$sub_font")" \
      "$add_font")
    xml_file "$dir/menus/main_$aspect.xml" \
      "<MainMenu><BasicInfo bSonVideo=\"1\" bParallel=\"0\" EffectName=\"\"/>$window<Cartoon>$back$main_element</Cartoon></MainMenu>"

    # ---- title and chapter menus: heading, 3 x 2 thumbnail buttons, navigation.
    local kind root heading tx ty tw th tgx tgy ny
    if [ $aspect = 43 ]; then tx=60; ty=110; tw=180; th=135; tgx=210; tgy=170; ny=464
    else tx=70; ty=84; tw=176; th=99; tgx=202; tgy=124; ny=330; fi
    local row col fn thumbs
    local nav
    nav="4|$(switch_button 7 prev 60 $ny)$(switch_button 10 home 300 $ny)$(switch_button 9 back 372 $ny)$(switch_button 8 next 612 $ny)"
    for kind in title chapter; do
      if [ $kind = title ]; then root=TitleMenu; heading=Titles; fn=3; else root=ChapterMenu; heading=Chapters; fn=4; fi
      thumbs="6|"
      for row in 0 1; do
        for col in 0 1 2; do
          thumbs+=$(thumb_button $fn $((tx + col * tgx)) $((ty + row * tgy)) $tw $th 8 $aspect)
        done
      done
      local page
      page=$(element "0|" "$nav" "$thumbs" "1|<Node>$(backpict art/rule.png 60 $((top + 54)) 240 4)</Node>" \
        "1|$(text "$heading" 60 $top 600 52 "$title_font")" "$add_font")
      xml_file "$dir/menus/${kind}_$aspect.xml" \
        "<$root><BasicInfo bSonVideo=\"0\" bParallel=\"1\" EffectName=\"\"/><Parallel><Switchover STransparent=\"0\" ETransparent=\"255\" Duration=\"500\"/><Cartoon>$back$page</Cartoon></Parallel><Cartoon>$back$page</Cartoon></$root>"
    done

    # ---- instruction (remark) menu: heading, a text panel, back button.
    local px py pw ph
    if [ $aspect = 43 ]; then px=60; py=130; pw=600; ph=300; else px=60; py=96; pw=600; ph=230; fi
    local words
    words=$(printf '1|<Node>%s<Position x0="%s" y0="%s" xd="%s" yd="%s"/>%s</Node>' \
      "$(backpict "art/panel_$aspect.png" $px $py $pw $ph)" $((px + 30)) $((py + 24)) $((pw - 60)) $((ph - 48)) "$note_font")
    local inst
    inst=$(element "0|" "1|$(switch_button 9 back 612 $ny)" "0|" "0|" \
      "1|$(text "Notes" 60 $top 600 52 "$title_font")" "$add_font" "$words")
    xml_file "$dir/menus/inst_$aspect.xml" \
      "<InstMenu><BasicInfo bSonVideo=\"0\" bParallel=\"0\" EffectName=\"\"/><Parallel><Switchover STransparent=\"0\" ETransparent=\"255\" Duration=\"500\"/><Cartoon>$back$inst</Cartoon></Parallel><Cartoon>$back$inst</Cartoon></InstMenu>"

    # ---- gallery preview: the main menu drawn small.
    local thumb_w=176 thumb_h=132
    [ $aspect = 169 ] && thumb_h=99
    im "$art/bg_$aspect.png" \
       "$art/window_${aspect}_frame.png" -geometry "+$wx+$wy" -composite \
       "$art/pill.png" -geometry "+$bx+$by0" -composite \
       "$art/pill.png" -geometry "+$bx+$((by0 + gap))" -composite \
       "$art/pill.png" -geometry "+$bx+$((by0 + 2 * gap))" -composite \
       -font "$heading_font" -pointsize 40 -fill "rgb($title_r,$title_g,$title_b)" \
       -annotate "+60+$((top + 42))" "$name" \
       -resize "${thumb_w}x${thumb_h}!" "${png_opts[@]}" "PNG24:$dir/thumb_$tag.png"
  done

  # ---- index
  local menus="" kind n
  n=0
  for kind in main title chapter inst; do
    local parallel=1
    [ $kind = main ] && parallel=0
    menus+="<MenuProperty menu_type=\"$n\" open_cartoon_existance=\"0\" parallel_permission=\"$parallel\"><ScreenPropotion propotion=\"0\" descUrl=\"menus/${kind}_43.xml\"/><ScreenPropotion propotion=\"1\" descUrl=\"menus/${kind}_169.xml\"/></MenuProperty>"
    n=$((n + 1))
  done
  xml_file "$dir/Pattern.xml" \
    "<DVDPattern><Common open_cartoon_permission=\"0\" son_video_full=\"0\" name=\"$name\" guid=\"$guid\" Color_R=\"$r\" Color_G=\"$g\" Color_B=\"$b\" Color_A=\"255\" thumbnail1=\"thumb_4x3.png\" thumbnail2=\"thumb_16x9.png\"/>$menus</DVDPattern>"
}

# ------------------------------------------------------- the button library

# make_button_set FOLDER FILL EDGE SYMBOL ROUND(0|1)
make_button_set() {
  local dir="$ROOT/Common/Button/$1" fill=$2 edge=$3 symbol=$4
  rm -rf "$dir"
  mkdir -p "$dir"
  local kind
  for kind in prev next back home; do
    icon "$kind" "$fill" "$symbol" "$dir/$kind.png"
    icon_mask "$kind" ring "$dir/${kind}_hlt.png"
    icon_mask "$kind" solid "$dir/${kind}_sel.png"
    mask_empty 48 48 "$dir/${kind}_nor.png"
  done
  frame 180 135 8 "$edge" "$fill" "$dir/frame.png"
  frame 180 135 14 "$symbol" "$edge" "$dir/frame_wide.png"
  mask_fill 164 119 6 "$dir/frame_mask.png"
  mask_fill 152 107 2 "$dir/frame_wide_mask.png"
  mask_ring 180 135 5 "$dir/frame_hlt.png"
  mask_ring 180 135 9 "$dir/frame_sel.png"
  mask_empty 180 135 "$dir/frame_nor.png"

  local son="" switch="" fn
  son+="<Node><BtnBasicProperty eBtnClass=\"2\" eBtnFunction=\"0\" MVx0=\"0\" MVy0=\"0\" Width=\"180\" Height=\"135\" HltPath=\"frame_hlt.png\" SelPath=\"frame_sel.png\" NorPath=\"frame_nor.png\"/><BackPictProperty bEditSet=\"1\" BackPictPath=\"frame.png\" eAppearance=\"0\" Width=\"180\" Height=\"135\"><ReleativeSubPict bReleSubPict=\"1\" x0=\"8\" y0=\"8\" Width=\"164\" Height=\"119\" MaskPath=\"frame_mask.png\"/></BackPictProperty></Node>"
  son+="<Node><BtnBasicProperty eBtnClass=\"2\" eBtnFunction=\"0\" MVx0=\"0\" MVy0=\"0\" Width=\"180\" Height=\"135\" HltPath=\"frame_hlt.png\" SelPath=\"frame_sel.png\" NorPath=\"frame_nor.png\"/><BackPictProperty bEditSet=\"1\" BackPictPath=\"frame_wide.png\" eAppearance=\"0\" Width=\"180\" Height=\"135\"><ReleativeSubPict bReleSubPict=\"1\" x0=\"14\" y0=\"14\" Width=\"152\" Height=\"107\" MaskPath=\"frame_wide_mask.png\"/></BackPictProperty></Node>"
  for fn in "7 prev" "8 next" "9 back" "10 home"; do
    set -- $fn
    switch+="<Node><BtnBasicProperty eBtnClass=\"3\" eBtnFunction=\"$1\" MVx0=\"0\" MVy0=\"0\" Width=\"48\" Height=\"48\" HltPath=\"$2_hlt.png\" SelPath=\"$2_sel.png\" NorPath=\"$2_nor.png\"/><BackPictProperty bEditSet=\"1\" BackPictPath=\"$2.png\" eAppearance=\"0\" Width=\"48\" Height=\"48\"><ReleativeSubPict bReleSubPict=\"0\"/></BackPictProperty></Node>"
  done
  xml_file "$dir/Btn.xml" \
    "<CommonButton><SonVideoButton count=\"2\">$son</SonVideoButton><SwitchButton count=\"4\">$switch</SwitchButton></CommonButton>"
}

mkdir -p "$ROOT"
rm -f "$ROOT/.keep"
make_template Classic Harbour "Harbour Blue" "{6f0c2a1e-3b7d-4c52-9a61-0d2e5b8c4f11}" harbour
make_template Classic Creme "Crème Brûlée" "{b4e1d9a7-52c8-4f06-8e3b-7a9c1f2d6e22}" creme
make_template Motion Aurora "Aurora Motion" "{2d9f7c31-8a4e-4b1f-a6d2-5e0b3c7f9a33}" aurora
make_button_set Slate '#2b3440' '#c9d3df' '#f5f7fa'
make_button_set Amber '#fff4e0' '#c8843a' '#8a4b1c'
echo "templates written to $ROOT"
du -sh "$ROOT"
