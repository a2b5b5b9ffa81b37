#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. Xvfb picks a free display
# number itself (-displayfd), so tests run side by side never share or race
# for a display; the server ends with the command.
set -uo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 600); do
  [ "$(wc -l <"$dir/display")" -ge 1 ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.1
done
number=$(head -n 1 "$dir/display")
if [ -z "$number" ]; then
  echo "Xvfb gave no display number" >&2
  exit 1
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
