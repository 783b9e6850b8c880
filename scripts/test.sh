#!/bin/sh
# Installs what is missing, builds KivoPlay with its tests, warnings as
# errors, and runs them. KIVOPLAY_BUILD_DIR picks the build directory,
# KIVOPLAY_CMAKE_FLAGS adds configuration (a later -D wins).
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=${KIVOPLAY_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVOPLAY_TESTS=ON -DKIVOPLAY_WERROR=ON \
  $KIVOPLAY_CMAKE_FLAGS >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
cd "$BUILD" && ctest --output-on-failure -j"$(nproc)" --timeout 600
