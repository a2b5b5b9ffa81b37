#!/usr/bin/env bash
# How the converter uses the machine's cores, side by side with ffmpeg in one
# run, on a plain 720x576 title (a 4:3 PAL clip with the disc's own pixel
# shape, so nothing but the encoder touches its pictures), 60 seconds unless
# SECONDS says otherwise. Same encoder settings on both sides as
# run-encode-bench.sh.
#
# Rows and goals:
#   one title, all cores:        seix wall / ffmpeg wall <= 0.35 on 8 cores
#                                seix CPU / ffmpeg CPU   <= 1.05
#   one title, 4 cores (taskset, both sides pinned alike to four of the
#                                cores the script may use): wall ratio <= 0.6
#   one and four titles with --processes 1 and 4: no row slower per title
#                                than one title with --processes 1
# Each measurement runs REPEAT times (default 2), alternating the sides, and
# the best wall time counts (CPU from the same run). The load average is
# printed: the machine may be shared. Not run in CI.
#
# usage: bench/encode/cores.sh [BUILD_DIR] [WORK_DIR] [SECONDS] [REPEAT]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
export LC_ALL=C
encode_bench_start cores 60 "$@"
repeat=${4:-2}

clip="plain-${seconds}s.mp4"
[ -f "$clip" ] || ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -vf setsar=16/15 -pix_fmt yuv420p \
  -c:v libx264 -preset veryfast -crf 18 -c:a aac -b:a 192k "$clip"
"$seix" make plain.seix --pal "$work/$clip" >/dev/null 2>&1
grep -q 'pad="0 0 0 0"' plain.seix || { echo "the clip is not plain on a 4:3 title" >&2; exit 1; }

# Runs a command (or function); prints "wall cpu" in seconds (cpu = user +
# system of everything it ran).
measure() {
  local TIMEFORMAT='%R %U %S' out
  out=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; kill -TERM $$; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' <<<"$(tail -n 1 <<<"$out")"
}

ffmpeg_one() { ffmpeg -nostdin -loglevel error -y -i "$clip" "${ffmpeg_settings[@]}" "$1"; }
seix_titles() { # count processes
  local args=()
  for i in $(seq "$1"); do args+=(plain.seix "s$i.mpg"); done
  "$seix" convert "${args[@]}" --profile "$profile" --processes "$2"
}

declare -A best_wall best_cpu
keep() { # name "wall cpu"
  local wall=${2% *} cpu=${2#* }
  if [ -z "${best_wall[$1]:-}" ] || awk -v a="$wall" -v b="${best_wall[$1]}" 'BEGIN { exit !(a < b) }'; then
    best_wall[$1]=$wall; best_cpu[$1]=$cpu
  fi
}

cores=$(nproc)
# Four of the cores this script may run on (under `taskset -c 2-7`, 2 to 5).
allowed=()
IFS=, read -ra ranges <<<"$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)"
for r in "${ranges[@]}"; do mapfile -t -O "${#allowed[@]}" allowed < <(seq "${r%-*}" "${r#*-}"); done
pin4=()
if [ "$cores" -gt 4 ] && command -v taskset >/dev/null; then
  pin4=(taskset -c "$(IFS=,; echo "${allowed[*]:0:4}")")
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$repeat"); do
  keep ff1 "$(measure ffmpeg_one ff.mpg)"
  keep seix1 "$(measure seix_titles 1 1)"
  if [ ${#pin4[@]} -gt 0 ]; then
    keep ff1pin "$(measure "${pin4[@]}" ffmpeg -nostdin -loglevel error -y -i "$clip" "${ffmpeg_settings[@]}" ff.mpg)"
    keep seix1pin "$(measure "${pin4[@]}" "$seix" convert plain.seix s1.mpg --profile "$profile" --processes 1)"
  fi
  keep p1t4 "$(measure seix_titles 1 4)"
  keep p4t1 "$(measure seix_titles 4 1)"
  keep p4t4 "$(measure seix_titles 4 4)"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

accepted() { # file
  local dir
  dir=$(mktemp -d "$work/dvd-XXXXXX")
  printf '<dvdauthor dest="%s/out"><vmgm/><titleset><titles><video format="pal"/><pgc><vob file="%s"/></pgc></titles></titleset></dvdauthor>' \
    "$dir" "$1" > "$dir/dvd.xml"
  VIDEO_FORMAT=PAL dvdauthor -x "$dir/dvd.xml" >/dev/null 2>&1 || { echo "dvdauthor refused $1"; return 1; }
  rm -rf "$dir"
}
accepted s1.mpg
accepted s4.mpg

per() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f", t / n }'; }
printf 'clip: %s s, cores: %s, best of %s; load average before %s, after %s\n' \
  "$seconds" "$cores" "$repeat" "$load_before" "$load_after"
printf 'one title, all cores:  ffmpeg %6.2f s (CPU %6.2f s)   seix %6.2f s (CPU %6.2f s)   wall %s (goal <= 0.35 on 8 cores)   CPU %s (goal <= 1.05)\n' \
  "${best_wall[ff1]}" "${best_cpu[ff1]}" "${best_wall[seix1]}" "${best_cpu[seix1]}" \
  "$(ratio "${best_wall[seix1]}" "${best_wall[ff1]}")" "$(ratio "${best_cpu[seix1]}" "${best_cpu[ff1]}")"
if [ ${#pin4[@]} -gt 0 ]; then
  printf 'one title, 4 cores:    ffmpeg %6.2f s (CPU %6.2f s)   seix %6.2f s (CPU %6.2f s)   wall %s (goal <= 0.60)   CPU %s\n' \
    "${best_wall[ff1pin]}" "${best_cpu[ff1pin]}" "${best_wall[seix1pin]}" "${best_cpu[seix1pin]}" \
    "$(ratio "${best_wall[seix1pin]}" "${best_wall[ff1pin]}")" "$(ratio "${best_cpu[seix1pin]}" "${best_cpu[ff1pin]}")"
fi
base=${best_wall[seix1]}
for row in "seix1 1 1" "p1t4 1 4" "p4t1 4 1" "p4t4 4 4"; do
  read -r name titles processes <<<"$row"
  each=$(per "${best_wall[$name]}" "$titles")
  printf '%s title(s), --processes %s: %6.2f s, %6.2f s per title, %s of one title with one process (goal <= 1.00)\n' \
    "$titles" "$processes" "${best_wall[$name]}" "$each" "$(ratio "$each" "$base")"
done
