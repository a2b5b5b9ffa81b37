#!/usr/bin/env bash
# Burn speed, side by side in one run:
#   quillon-tool burn  (a DVD-Video image of at least 1 GiB written to a
#                       simulated blank DVD-R, no throttle: the engine's burn
#                       job, the write cache and the writer over the
#                       simulated drive)
#   dd bs=32k          (the same image copied to a file in the same blocks)
# Throughput counts the image's data blocks only (the simulated disc keeps
# the zero padding as holes, and the image fills the minimum track anyway).
# Prints both and the ratio against the goal (>= 0.8 of dd). Not run in CI.
#
# Each side runs three times, alternating, and its best time counts. The
# simulated disc and dd's copy go to OUT_DIR (default: the work folder; a
# tmpfs such as /dev/shm takes the disk's write-back out of the comparison).
#
# usage: bench/burn/run-burn-bench.sh [BUILD_DIR] [WORK_DIR] [OUT_DIR]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/burn-bench-XXXXXX")}
out=${3:-$work}
tool="$build/bin/quillon-tool"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
mkdir -p "$work"
cd "$work"

# A VIDEO_TS past 1 GiB (34 joined clips), made an image.
if [ ! -f big.iso ]; then
  make_disc big 34
  "$tool" image big big.iso --label BENCH > /dev/null
fi
bytes=$(stat -c %s big.iso)
cat big.iso > /dev/null # same page-cache start for both sides

seconds() { # command... ; prints the wall time
  local start end
  sync
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

mkdir -p "$out"
q_s=999999 d_s=999999
for _ in 1 2 3; do
  rm -rf "$out/drive" && "$tool" sim-create "$out/drive" --media dvd-r
  s=$(seconds "$tool" burn big.iso "$out/drive")
  cmp -s -n "$bytes" big.iso "$out/drive/medium.img" || { echo "the disc does not hold the image" >&2; exit 1; }
  q_s=$(min "$s" "$q_s")
  rm -rf "$out/drive"
  s=$(seconds dd if=big.iso of="$out/copy.iso" bs=32k)
  d_s=$(min "$s" "$d_s")
  rm -f "$out/copy.iso"
done

printf 'image: %d bytes (%d data blocks)\n' "$bytes" $((bytes / 2048))
printf 'quillon-tool burn (simulated DVD-R): %6.2f s %8s MiB/s\n' "$q_s" "$(rate "$bytes" "$q_s")"
printf 'dd bs=32k                          : %6.2f s %8s MiB/s\n' "$d_s" "$(rate "$bytes" "$d_s")"
printf 'ratio vs dd: %s (goal >= 0.8)\n' "$(ratio "$d_s" "$q_s")"
