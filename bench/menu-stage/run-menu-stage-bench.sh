#!/usr/bin/env bash
# The menu stage of a DVD job, one job per kind of source, each source an
# 8-second title (SECONDS overrides) with the default menus, whose title
# and chapter thumbnails play the title: 4:3 SD, 16:9 HD, 4K, a 1080x1920
# portrait clip, a phone's clip stored 1280x720 with a display rotation of
# 90 degrees, and a tall picture (a one-picture slideshow). Prints the
# seconds of each job's menu stage and its ratio to the 4:3 SD clip's, with
# ffmpeg's own time to decode each clip once for comparison. The sources
# take turns for ROUNDS rounds (default 3) after one job that is not
# measured; each time is the median of its rounds, so a burst of load from
# elsewhere on the machine counts once, not for one source alone. Goal:
# every ratio within 1.5. Not run in CI.
#
# usage: bench/menu-stage/run-menu-stage-bench.sh [BUILD_DIR] [WORK_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/menu-stage-bench-XXXXXX")}
seconds=${3:-8}
rounds=${4:-3}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number, not '$seconds'" >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a whole number, not '$rounds'" >&2; exit 2; }
program=$build/bin/menu-stage-bench
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$work/media"
work=$(realpath "$work")
m=$work/media
home=$work/home
rm -rf "$home"
mkdir -p "$home"/{config,runtime,state,data,tmp}
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime XDG_STATE_HOME=$home/state \
       XDG_DATA_HOME=$home/data TMPDIR=$home/tmp QT_QPA_PLATFORM=offscreen

clip() { # name size [extra output options...]
  local name=$1 size=$2
  shift 2
  [ -f "$m/$name.mp4" ] && return
  ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" "$@" \
    -pix_fmt yuv420p -c:v libx264 -preset veryfast -crf 20 -c:a aac "$m/$name.mp4"
}
clip sd43 720x576 -vf setsar=16/15
clip hd169 1920x1080
clip uhd 3840x2160
clip portrait 1080x1920
clip phone-flat 1280x720
# The phone's clip: the same pixels, shown turned by its display matrix.
[ -f "$m/phone.mp4" ] || ffmpeg -nostdin -loglevel error -i "$m/phone-flat.mp4" -c copy -metadata:s:v rotate=90 "$m/phone.mp4"
[ -f "$m/tall.png" ] || convert -size 600x2400 gradient:'#1d3557-#e63946' "$m/tall.png"
kinds=(sd43 hd169 uhd portrait phone tall)
files=()
for k in "${kinds[@]}"; do
  if [ "$k" = tall ]; then files+=("$m/tall.png"); else files+=("$m/$k.mp4"); fi
done

"$program" --rounds "$rounds" "$work/out" "${files[@]}" | tee "$work/times.txt"
menus() { # the median of the source's rounds
  sed -n "s|^$m/$1\.[a-z0-9]* menus=\([^ ]*\).*|\1|p" "$work/times.txt" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
decode() { # seconds for ffmpeg to decode the file once
  local start end
  start=$(date +%s.%N)
  ffmpeg -nostdin -loglevel error -i "$1" -f null - || true
  end=$(date +%s.%N)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}
sd=$(menus sd43)
echo
echo "cores=$(nproc) load=$(cut -d' ' -f1 /proc/loadavg) titles of ${seconds}s, median of $rounds rounds"
printf "%-9s %14s %8s %18s\n" source "menu stage s" ratio "ffmpeg decode s"
for i in "${!kinds[@]}"; do
  k=${kinds[$i]}
  s=$(menus "$k")
  printf "%-9s %14s %8s %18s\n" "$k" "$s" "$(ratio "$s" "$sd")" "$(decode "${files[$i]}")"
done
