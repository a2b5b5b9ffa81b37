#!/usr/bin/env bash
# Measuring music by what it holds, side by side on one hour of sound in
# each format the music dialogs take (FLAC, OGG, WAV, M4A, AC-3, MP3), and
# on the same files cut to their first twelfth:
#   music-length-bench  (the file taken as music, as the dialogs do on the
#                        GUI thread: its header read, its packets walked,
#                        nothing decoded)
#   ffprobe -count_packets (the same walk by the outside tool)
# Goal: taking an hour of music stays below one second in every format; a
# cut file is refused or taken at what it holds. Not run in CI.
#
# usage: bench/music-length/run-music-length-bench.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
export LC_ALL=C
build=$(realpath "${1:-build}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/music-length-bench-XXXXXX")}
program="$build/bin/music-length-bench"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
files=()
for spec in "flac:-c:a flac" "ogg:-c:a libvorbis" "wav:-c:a pcm_s16le" "m4a:-c:a aac -movflags +faststart" \
  "ac3:-c:a ac3" "mp3:-c:a libmp3lame"; do
  ext=${spec%%:*}
  # shellcheck disable=SC2086
  [ -f "$work/hour.$ext" ] || ffmpeg -nostdin -loglevel error -f lavfi \
    -i anoisesrc=sample_rate=44100:duration=3600:amplitude=0.3 -ac 2 ${spec#*:} "$work/hour.$ext"
  size=$(stat -L -c %s "$work/hour.$ext")
  head -c $((size / 12)) "$work/hour.$ext" > "$work/hour-cut.$ext"
  files+=("$work/hour.$ext" "$work/hour-cut.$ext")
done
cat "${files[@]}" > /dev/null  # the same warm cache for both
echo "== music-length-bench"
"$program" "${files[@]}"
echo "== ffprobe -count_packets"
for f in "${files[@]}"; do
  start=$(date +%s%N)
  packets=$(ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets -of csv=p=0 "$f")
  echo -e "$f\t$(( ($(date +%s%N) - start) / 1000000 )) ms\t$packets packets"
done
