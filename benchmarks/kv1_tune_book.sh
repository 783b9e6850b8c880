#!/bin/sh
# The time kv1 takes to read a tune book of 340 tunes: kv1 info of the book,
# and its conversion to a song a tune. The book is made for the run from
# copies of a test tune under X:1 to X:340; under 10 s each is the aim.
#   benchmarks/kv1_tune_book.sh [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
kv1=$build/kv1
tune=tests/kv1tool/tunes/constructs.abc
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

x=1
while [ $x -le 340 ]; do
  grep -v '^%' "$tune" | sed "s/^X:.*/X:$x/"
  echo
  x=$((x + 1))
done > "$dir/book.abc"
mkdir "$dir/out"

time_of() {
  start=$(date +%s.%N)
  "$kv1" "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f s", $2 - $1 }'
}

echo "book: $(grep -c '^X:' "$dir/book.abc") tunes, $(wc -l < "$dir/book.abc") lines"
echo "kv1 info:                    $(time_of info "$dir/book.abc")"
echo "kv1 convert to OUT/T%d.KV1:  $(time_of convert "$dir/book.abc" "$dir/out/T%d.KV1")"
echo "songs written: $(ls "$dir/out" | wc -l)"
