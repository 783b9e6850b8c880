#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang and runs them side by
# side, each for KIVOPLAY_FUZZ_SECONDS (60 by default), starting from the
# seed corpus in fuzz/corpus/. Fails on any finding (a crash, a sanitizer
# report, a leak or an input that runs too long), whose input is kept under
# build-fuzz/findings/TARGET/.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=build-fuzz
SECONDS_EACH=${KIVOPLAY_FUZZ_SECONDS:-60}
TARGETS="kv1_song key_script settings abc_reader midi_file"

cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIVOPLAY_FUZZ=ON -DKIVOPLAY_TESTS=OFF -DKIVOPLAY_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_targets

pids=""
for target in $TARGETS; do
  # New inputs go to the build tree; the seeds in the repository stay as they are.
  mkdir -p "$BUILD/corpus/$target" "$BUILD/findings/$target"
  "$BUILD/fuzz/${target}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/findings/$target/" \
    "$BUILD/corpus/$target" "fuzz/corpus/$target" >"$BUILD/findings/$target.log" 2>&1 &
  pids="$pids $!"
done

status=0
set -- $pids
for target in $TARGETS; do
  if wait "$1"; then
    echo "fuzz $target: $(grep -m1 'stat::number_of_executed_units' "$BUILD/findings/$target.log" |
      awk '{print $2}') inputs, nothing found"
  else
    status=1
    echo "fuzz $target: FOUND A FAULT; the input is in $BUILD/findings/$target/:"
    ls "$BUILD/findings/$target/"
    tail -n 40 "$BUILD/findings/$target.log"
  fi
  shift
done
exit $status
