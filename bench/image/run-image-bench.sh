#!/usr/bin/env bash
# Image build speed and memory, side by side in one run:
#   quillon-tool image  (UDF/ISO 9660 bridge image through the library; the
#                        title files are copied by the kernel where it can)
#   genisoimage -dvd-video -udf  (Debian's tool for the same kind of image)
# on a generated VIDEO_TS of at least 1 GiB. Both sides flush their image to
# disk inside the timed run (sync FILE), from the same warm page cache.
# Prints each throughput, their ratio (goal: quillon-tool >= 1.5x
# genisoimage) and the peak RSS of both tools (goal for quillon-tool: under
# 64 MiB, for the large disc and a small one alike). Not run in CI.
#
# Each tool runs three times, alternating, and its best time counts. The
# outputs go to OUT_DIR (default: the work folder).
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
command -v genisoimage > /dev/null || { echo "no genisoimage (apt-get install genisoimage)" >&2; exit 1; }
mkdir -p "$work"
cd "$work"

# A VIDEO_TS past 1 GiB (34 joined clips) and a small one.
make_disc big 34
make_disc small 1

bytes=$(du -sb big/VIDEO_TS | cut -f1)

timed() { # output command... ; runs the command, then flushes its output; prints "seconds rss_kib"
  local log start end output=$1
  shift
  log=$(mktemp)
  cat big/VIDEO_TS/* > /dev/null # the same warm page cache for every run
  sync
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$log" sh -c '"$@" > /dev/null 2>&1 && sync "$0"' "$output" "$@"
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -1 "$log")"
  rm -f "$log" "$output"
}

mkdir -p "$out"
q_s=999999 g_s=999999 q_rss=0 g_rss=0
for _ in 1 2 3; do
  read -r s r < <(timed "$out/out-quillon.iso" "$tool" image big "$out/out-quillon.iso" --label BENCH)
  q_s=$(min "$s" "$q_s"); q_rss=$(( r > q_rss ? r : q_rss ))
  read -r s r < <(timed "$out/out-genisoimage.iso" genisoimage -quiet -dvd-video -udf -V BENCH \
                    -o "$out/out-genisoimage.iso" big)
  g_s=$(min "$s" "$g_s"); g_rss=$(( r > g_rss ? r : g_rss ))
done
read -r _ s_rss < <(timed "$out/out-small.iso" "$tool" image small "$out/out-small.iso" --label BENCH)

printf 'VIDEO_TS: %d bytes\n' "$bytes"
printf 'quillon-tool image : %6.2f s %8s MiB/s  peak RSS %d KiB\n' "$q_s" "$(rate "$bytes" "$q_s")" "$q_rss"
printf 'genisoimage        : %6.2f s %8s MiB/s  peak RSS %d KiB\n' "$g_s" "$(rate "$bytes" "$g_s")" "$g_rss"
printf 'throughput ratio quillon-tool / genisoimage: %s (goal >= 1.5)\n' "$(ratio "$g_s" "$q_s")"
printf 'quillon-tool peak RSS: %d KiB for %d bytes, %d KiB for the small disc (goal < 65536 KiB)\n' \
  "$q_rss" "$bytes" "$s_rss"
