#!/usr/bin/env bash
# Installs the packages, builds, and runs every test; arguments go to ctest
# (-R REGEX runs only the tests whose names match).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
cd build
# A test that fails is run once more: the long widget tests wait on real
# players and encoders, and on a loaded two-core machine a second run tells a
# real fault from a slow one. Two failures still fail the run.
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 --repeat until-pass:2 "$@"
