#!/bin/sh
# Plays MELODY.KV1 on the FM synthesizer in real time through a PulseAudio
# server of its own with a null sink (scripts/with-pulseaudio.sh), by SDL's
# PulseAudio driver, as a desktop user hears it: the program at normal
# priority (it may not raise its own: SDL asks for real-time priority
# through rtkit, which a desktop may grant), under 0, 4 and 8 busy loops
# (LOADS="0 4 8" for others). For each it reports what the server
# saw: the underruns heard and the stream's latency there, and from an
# event's emulated time to the sink (15 ms to leave the program, then the
# server's part), with the program's own report of dropouts, if any.
#   benchmarks/pulseaudio_playback.sh [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
dir=$(mktemp -d)
load=""
trap 'kill $load 2>/dev/null; rm -rf "$dir"' EXIT
cp "$build"/kivoplay "$build"/tessary.fon songs/MELODY.KV1 "$dir"/
printf 2 > "$dir"/sounder.txt
cp benchmarks/play_melody_fm.keys "$dir"/keys
# An event's sample leaves the program 20 ms after its time less one
# device buffer (256 samples at 48 kHz) it is handed over ahead.
own_ms=14.7
normal="setpriv --bounding-set=-sys_nice prlimit --nice=0 --rtprio=0 --"
for n in ${LOADS:-0 4 8}; do
  load=""
  for _ in $(seq "$n"); do
    sh -c 'while :; do :; done' &
    load="$load $!"
  done
  (cd "$dir" && KIVOPLAY_VIDEO=headless KIVOPLAY_CLOCK=real KIVOPLAY_KEYS=keys KIVOPLAY_AUDIO=sdl \
    "$OLDPWD"/scripts/with-pulseaudio.sh "$dir/pulse-$n" \
    $normal ./kivoplay \
    >"$dir/out-$n" 2>"$dir/err-$n") || true
  [ -n "$load" ] && kill $load
  load=""
  server=$(grep "^pulseaudio:" "$dir/err-$n" | sed 's/^pulseaudio: //')
  mean=$(echo "$server" | sed -n 's/.*latency \([0-9.]*\) ms mean.*/\1/p')
  max=$(echo "$server" | sed -n 's/.* \([0-9.]*\) ms max.*/\1/p')
  own=$(grep "^kivoplay: sound at" "$dir/err-$n" | sed 's/^kivoplay: //')
  echo "$n busy loops on $(nproc) processors: $server;" \
    "event to sink $(awk "BEGIN { print $own_ms + ${mean:-0} }") ms mean, $(awk "BEGIN { print $own_ms + ${max:-0} }") ms max;" \
    "program: ${own:-no dropouts, nothing late}"
  grep -v "^pulseaudio:\|^kivoplay: sound at" "$dir/err-$n" || true
done
