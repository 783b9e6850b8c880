#!/bin/sh
# Plays MELODY.KV1 on the FM synthesizer in real time while 16 busy loops
# (LOAD=N for another number) keep every core busy, on a sound card that
# keeps real time (benchmarks/realtime_player.cpp), and reports the latency
# from each event's emulated time to its first sample leaving the card's
# buffer, the underruns, the jumps and the events that came late.
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
dir=$(mktemp -d)
trap 'kill $load 2>/dev/null; rm -rf "$dir"' EXIT
cp "$build"/benchmarks/realtime_player "$build"/tessary.fon songs/MELODY.KV1 "$dir"/
printf 2 > "$dir"/sounder.txt
cp benchmarks/play_melody_fm.keys "$dir"/keys
load=""
cores=${LOAD:-16}
for _ in $(seq "$cores"); do
  sh -c 'while :; do :; done' &
  load="$load $!"
done
start=$(date +%s)
(cd "$dir" && KIVOPLAY_VIDEO=headless KIVOPLAY_CLOCK=real KIVOPLAY_KEYS=keys \
  ./realtime_player >"$dir"/out 2>"$dir"/err) || true
end=$(date +%s)
echo "real-time FM playback of MELODY.KV1 with $cores busy loops on $(nproc) cores: $((end - start)) s"
grep "real-time sound" "$dir"/out || cat "$dir"/out "$dir"/err
