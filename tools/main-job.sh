#!/usr/bin/env bash
# Installs the packages, builds, and runs the newest end-to-end job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
out="${1:-$PWD/build/main-job}"
exec build/bin/runner-demo "$out"
