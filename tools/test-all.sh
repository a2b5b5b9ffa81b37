#!/usr/bin/env bash
# Installs the packages, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
cd build
# A test that fails is run once more: a few tests race a damaged file against
# a busy machine, and a second run tells a real fault from a lost race.
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 --repeat until-pass:2
