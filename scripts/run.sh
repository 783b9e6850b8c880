#!/bin/sh
# Installs what is missing, builds KivoPlay and starts it.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVOPLAY_TESTS=OFF -DKIVOPLAY_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kivoplay
exec ./build/kivoplay "$@"
