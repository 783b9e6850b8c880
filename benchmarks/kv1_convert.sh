#!/bin/sh
# The time kv1 takes to convert a song of all 25 pages to MIDI, and to FLAC
# on each output device, with the song's own length beside it. The song is
# made for the run from an ABC tune of quarter and eighth notes with lyrics.
#   benchmarks/kv1_convert.sh [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
kv1=$build/kv1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$kv1" convert benchmarks/twenty_five_pages.abc "$dir/LONG.KV1" > /dev/null
pages=$("$kv1" info "$dir/LONG.KV1" | sed -n 's/^pages: \([0-9]*\),.*/\1/p')
length=$("$kv1" info "$dir/LONG.KV1" | sed -n 's/^length: \([0-9.]*\) seconds.*/\1/p')
echo "song: $pages pages, $length seconds of music"

time_of() {
  start=$(date +%s.%N)
  "$kv1" convert "$dir/LONG.KV1" "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$start $end $length" | awk '{ t = $2 - $1; printf "%.3f s (%.0f x real time)", t, $3 / t }'
}

echo "to MIDI:            $(time_of "$dir/long.mid")"
for device in speaker fm midi; do
  printf 'to FLAC, %-8s    %s\n' "$device:" "$(time_of "$dir/long.flac" --device "$device" --no-progress)"
done
