# shellcheck shell=bash
# Shared by the bench scripts (sourced, not run).

# A VIDEO_TS in the folder NAME of the working folder: one encoded clip
# (noise keeps its rate near the DVD maximum), joined with itself COPIES
# times by stream copy, authored by dvdauthor (which splits the VOBs at
# 1 GiB). Kept when it is already there.
make_disc() { # name copies
  local name=$1 copies=$2
  [ -f "$name/VIDEO_TS/VIDEO_TS.IFO" ] && return
  [ -f clip.mpg ] || ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=30 \
      -f lavfi -i sine=frequency=440:duration=30 -vf noise=alls=60:allf=t+u \
      -target ntsc-dvd -b:v 8000k -maxrate 9000k clip.mpg
  : > "$name.list"
  for _ in $(seq "$copies"); do echo "file 'clip.mpg'" >> "$name.list"; done
  ffmpeg -nostdin -loglevel fatal -f concat -safe 0 -i "$name.list" -c copy -f dvd "$name.mpg"
  cat > "$name.xml" <<XML
<dvdauthor dest="$name"><vmgm/><titleset><titles><pgc><vob file="$name.mpg"/></pgc></titles></titleset></dvdauthor>
XML
  VIDEO_FORMAT=NTSC dvdauthor -x "$name.xml" > /dev/null 2>&1
  rm -f "$name.mpg"
}

rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1048576 }'; } # bytes seconds; prints MiB/s
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The encode benches' start: BUILD_DIR, WORK_DIR and SECONDS from the
# script's arguments (WORK_DIR defaults to a new folder named after NAME,
# SECONDS to DEFAULT), checked; sets build, work, seconds, seix and profile
# and enters the working folder.
# shellcheck disable=SC2034 # the variables are the sourcing script's
encode_bench_start() { # name default-seconds build-dir work-dir seconds
  build=$(realpath "${3:-build}")
  work=${4:-$(mktemp -d "${TMPDIR:-/tmp}/encode-$1-XXXXXX")}
  seconds=${5:-$2}
  [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number of seconds, not '$seconds'" >&2; exit 2; }
  seix="$build/bin/seix"
  profile="$build/bin/Profile/PAL.xml"
  [ -x "$seix" ] || { echo "no $seix: build first" >&2; exit 1; }
  mkdir -p "$work"
  work=$(realpath "$work")
  cd "$work" || exit 1
  export QT_QPA_PLATFORM=offscreen
}

# ffmpeg's side of the encode benches: the settings of the program's PAL profile.
# shellcheck disable=SC2034 # used by the scripts that source this file
ffmpeg_settings=(-target pal-dvd -aspect 4:3 -b:v 4808k -maxrate 9000k -bufsize 1835008 -g 15 -bf 2 -flags +cgop
                 -sc_threshold 1000000000 -c:a ac3 -b:a 192k -ar 48000 -ac 2)
