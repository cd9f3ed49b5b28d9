#!/usr/bin/env bash
# Sets up, builds and runs every test (CTest). The last line is CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${TALLORA_BUILD_DIR:-build}
cd "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --no-label-summary --timeout 600 -j 2
