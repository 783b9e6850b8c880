#!/bin/sh
# FM rendering against the bare OPL core: a song of 25 pages made to FLAC by
# `kv1 convert --device fm`, and recorded by a headless run on FM
# (KIVOPLAY_AUDIO=wav:), each timed in turn with the bare core
# (opl_bare_core: libadplug's OPL3_Generate at 49,716 Hz, one thread) fed
# the same register writes for as many chip samples as the render holds.
# Prints each round's times and the bare core's time over the render's (how
# many times as fast as the bare core the render goes), then the medians.
#   benchmarks/fm_speed.sh [BUILD_DIR] [ROUNDS]
set -e
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$build"/kv1 convert benchmarks/twenty_five_pages.abc "$dir/LONG.KV1" > /dev/null
length=$("$build"/kv1 info "$dir/LONG.KV1" | sed -n 's/^length: \([0-9.]*\) seconds.*/\1/p')

# The headless run: open the song, play it to its end and the pause after
# it, quit.
mkdir "$dir/run"
cp "$build"/kivoplay "$build"/tessary.fon "$dir/LONG.KV1" "$dir/run/"
printf 2 > "$dir/run/sounder.txt"
ticks=$(echo "$length" | awk '{ printf "%d", $1 / 0.0034328 + 1200 }')
cat > "$dir/keys" <<KEYS
key space
wait 2
key space
wait 1
key alt-f
wait 1
key enter
wait 1
key enter
wait 1
key alt-f
wait 1
key down down enter
wait $ticks
key esc
wait 1
key y
KEYS
record() {
  (cd "$dir/run" && KIVOPLAY_VIDEO=headless KIVOPLAY_KEYS="$dir/keys" \
    KIVOPLAY_AUDIO=wav:"$dir/run/rec.wav" env "$@" ./kivoplay > /dev/null)
}
# Once with the trace, for the register writes the bare core is fed.
record KIVOPLAY_TRACE="$dir/trace.txt"
"$build"/kv1 convert "$dir/LONG.KV1" "$dir/song.flac" --device fm --no-progress > /dev/null
chip_seconds() { "$build"/benchmarks/opl_bare_core "$dir/trace.txt" "$1" | awk '{ printf "%.1f", $1 / 49716 }'; }
echo "song: $length seconds; the render $(chip_seconds "$dir/song.flac") s," \
  "the recording $(chip_seconds "$dir/run/rec.wav") s"

seconds() {  # COMMAND...: wall seconds it takes
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
bare_record() { "$build"/benchmarks/opl_bare_core "$dir/trace.txt" "$dir/run/rec.wav"; }
bare_song() { "$build"/benchmarks/opl_bare_core "$dir/trace.txt" "$dir/song.flac"; }
convert() { "$build"/kv1 convert "$dir/LONG.KV1" "$dir/song.flac" --device fm --no-progress; }

: > "$dir/ratios"
round=1
printf '%-6s %-26s %-26s\n' round "kv1 convert: core render x" "headless:    core render x"
while [ $round -le $rounds ]; do
  a=$(seconds bare_song)
  b=$(seconds convert)
  c=$(seconds bare_record)
  d=$(seconds record)
  echo "$a $b $c $d" | awk -v r=$round '{ printf "%-6d %6.3f %6.3f %5.2f        %6.3f %6.3f %5.2f\n", r, $1, $2, $1 / $2, $3, $4, $3 / $4 }'
  echo "$a $b $c $d" | awk '{ print $1 / $2, $3 / $4 }' >> "$dir/ratios"
  round=$((round + 1))
done
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median: kv1 convert $(cut -d' ' -f1 "$dir/ratios" | median) x the bare core," \
  "headless recording $(cut -d' ' -f2 "$dir/ratios" | median) x"
