#!/usr/bin/env bash
# Builds the readers' libFuzzer programs with clang into build-fuzz/ (with
# AddressSanitizer and UndefinedBehaviorSanitizer) and, given a number of
# seconds, runs each of them that long side by side, one job each, from a
# copy of the committed corpus. Crashes land in build-fuzz/findings/<target>/.
# Inputs reach 1 MB from the start, so that deep nesting is within reach,
# and the stack is held to 8 MB, so that a parse running too deep crashes
# visibly.
#   tools/fuzz-build.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-0}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(project_file seix profile template_folder settings xml_guard)
command -v clang++ >/dev/null || { echo "fuzz-build.sh: clang++ is needed (apt-get install clang)" >&2; exit 1; }
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DDVDSTUDIO_SANITIZE=ON -DDVDSTUDIO_LIBFUZZER=ON >/dev/null
cmake --build build-fuzz --parallel "${JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")
[ "$seconds" -gt 0 ] || exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
root=$PWD/build-fuzz
export HOME=$root/home XDG_CONFIG_HOME=$root/home/config DVDSTUDIO_LOG_DIR=$root/home/log
# Scratch files in memory: on a disk, the settings writer's fsync took most
# of each input's time.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
mkdir -p "$HOME"
pids=()
for t in "${targets[@]}"; do
  corpus=$root/corpus/$t
  findings=$root/findings/$t
  mkdir -p "$corpus" "$findings"
  cp -n tests/fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  dict=()
  [ "$t" = settings ] || dict=(-dict="$PWD/tests/fuzz/xml.dict")
  (ulimit -s 8192; cd "$findings" && "$root/bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 \
     -max_len=1048576 -len_control=0 "${dict[@]}" -print_final_stats=1 "$corpus" > "$root/fuzz_$t.log" 2>&1; echo "$t exit=$?" >> "$root/fuzz_$t.log") &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in "${targets[@]}"; do
  echo "== $t"; grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:|exit=|ERROR|==[0-9]+==" "$root/fuzz_$t.log" | tail -6
done
exit $status
