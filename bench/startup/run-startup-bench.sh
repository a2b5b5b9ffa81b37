#!/usr/bin/env bash
# Start-up to the first shown window: dvdstudio against a minimal Qt Widgets
# window, in one run, each started RUNS times (default 5) under Xvfb with
# fresh settings; the median of each and their ratio are printed. Goal: the
# ratio is at most 3.
# Usage: bench/startup/run-startup-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
bin=$(cd "$build/bin" && pwd)
source "$root/bench/common.sh"
for t in dvdstudio startup-probe startup-minimal-window; do
  [ -x "$bin/$t" ] || { echo "build first: $bin/$t is missing" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

fresh_home() {
  rm -rf "$home"/*
  mkdir -p "$home"/{config,runtime,state,data,tmp}
  chmod 700 "$home/runtime"
  export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime XDG_STATE_HOME=$home/state \
         XDG_DATA_HOME=$home/data TMPDIR=$home/tmp
}

program=() minimal=()
for _ in $(seq "$runs"); do
  fresh_home
  start=$(now_ms)
  "$bin/startup-minimal-window"
  minimal+=($(( $(now_ms) - start )))

  fresh_home
  # The probe starts with the program; it reports once the program answers
  # from its event loop, which runs only after the window is shown.
  "$bin/dvdstudio" > /dev/null 2>&1 &
  pid=$!
  ms=$("$bin/startup-probe" "$bin/dvdstudio" 60000)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  program+=("$ms")
done
p=$(printf '%s\n' "${program[@]}" | median)
m=$(printf '%s\n' "${minimal[@]}" | median)
echo "dvdstudio first window: ${p} ms (runs: ${program[*]})"
echo "minimal Qt window:      ${m} ms (runs: ${minimal[*]})"
echo "ratio: $(ratio "$p" "$m") (goal: at most 3)"
