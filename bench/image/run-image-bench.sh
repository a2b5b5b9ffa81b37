#!/usr/bin/env bash
# Image build speed and memory, side by side in one run:
#   quillon-tool image  (UDF/ISO 9660 bridge image through the library)
#   genisoimage -dvd-video -udf  (Debian's tool for the same kind of image)
#   cp of the same files  (the disk's own copy speed)
# on a generated VIDEO_TS of at least 1 GiB. Prints throughput, the ratios
# against the goals (>= 1.2x genisoimage, >= 0.8x cp) and the peak RSS of
# quillon-tool for the large disc and for a small one (goal: under 64 MiB
# and the same for both). Not run in CI.
#
# Each tool runs three times, alternating, and its best time counts. The
# outputs go to OUT_DIR (default: the work folder; a tmpfs such as /dev/shm
# takes the disk's write-back out of the comparison).
#
# usage: bench/image/run-image-bench.sh [BUILD_DIR] [WORK_DIR] [OUT_DIR]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/image-bench-XXXXXX")}
out=${3:-$work}
tool="$build/bin/quillon-tool"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
mkdir -p "$work"
cd "$work"

# A VIDEO_TS past 1 GiB (34 joined clips) and a small one.
make_disc big 34
make_disc small 1

bytes=$(du -sb big/VIDEO_TS | cut -f1)
cat big/VIDEO_TS/* > /dev/null # same page-cache start for every tool

best() { # command... ; prints "seconds rss_kib"
  local log start end
  log=$(mktemp)
  sync
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$log" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -1 "$log")"
  rm -f "$log"
}

mkdir -p "$out"
q_s=999999 g_s=999999 c_s=999999 q_rss=0
for _ in 1 2 3; do
  read -r s r < <(best "$tool" image big "$out/out-quillon.iso" --label BENCH)
  q_s=$(min "$s" "$q_s"); q_rss=$(( r > q_rss ? r : q_rss )); rm -f "$out/out-quillon.iso"
  read -r s r < <(best genisoimage -quiet -dvd-video -udf -V BENCH -o "$out/out-genisoimage.iso" big)
  g_s=$(min "$s" "$g_s"); rm -f "$out/out-genisoimage.iso"
  rm -rf "$out/copy" && mkdir "$out/copy"
  read -r s r < <(best cp -r big/VIDEO_TS "$out/copy/")
  c_s=$(min "$s" "$c_s"); rm -rf "$out/copy"
done
read -r s s_rss < <(best "$tool" image small "$out/out-small.iso" --label BENCH)
rm -f "$out/out-small.iso"

printf 'VIDEO_TS: %d bytes\n' "$bytes"
printf 'quillon-tool image : %6.2f s %8s MiB/s  peak RSS %d KiB\n' "$q_s" "$(rate "$bytes" "$q_s")" "$q_rss"
printf 'genisoimage        : %6.2f s %8s MiB/s\n' "$g_s" "$(rate "$bytes" "$g_s")"
printf 'cp                 : %6.2f s %8s MiB/s\n' "$c_s" "$(rate "$bytes" "$c_s")"
printf 'ratio vs genisoimage: %s (goal >= 1.2)\n' "$(ratio "$g_s" "$q_s")"
printf 'ratio vs cp         : %s (goal >= 0.8)\n' "$(ratio "$c_s" "$q_s")"
printf 'peak RSS: %d KiB for %d bytes, %d KiB for the small disc (goal < 65536 KiB, independent of size)\n' \
  "$q_rss" "$bytes" "$s_rss"
