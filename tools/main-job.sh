#!/usr/bin/env bash
# Installs the packages, builds, and runs the newest end-to-end job: a DVD
# project with two titles, chapters and menus made into a VIDEO_TS folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
out="${1:-$PWD/build/main-job}"
rm -rf "$out"
exec bash tools/demo/dvd-job.sh "$out" --menu-mode 2
