#!/bin/sh
# Runs a command against a PulseAudio server of its own, started here in a
# private runtime directory and stopped at the end: a null sink (played on
# the server's clock as a card would be, the sound kept nowhere) and the
# native protocol. The command finds it through XDG_RUNTIME_DIR and
# PULSE_SERVER and plays through SDL's PulseAudio driver.
#   scripts/with-pulseaudio.sh WORKDIR COMMAND [ARG]...
# WORKDIR receives the server's debug log (server.log), the sink's monitor
# as raw 16-bit mono at 48 kHz (monitor.raw) and the stream's latency as the
# server reports it every second (latency.txt), and afterwards the last
# line of standard error says what the server saw of the playback streams:
#   pulseaudio: 0 underruns heard, server latency 13.2 ms mean, 14.1 ms max
# An underrun heard is one a stream came back from: the run dry at a
# stream's end is not. Exit status: the command's, or 77 when no server
# could be started (pulseaudio and pulseaudio-utils not installed).
set -u
work=$1
shift
for tool in pulseaudio pactl parec; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 77; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime PULSE_SERVER=unix:$runtime/pulse/native
# As root the server warns and goes on; its cookie and state stay in the
# private directory. Without rewinds the null sink serves a new stream at
# once, as a card does, instead of after its idle period of 2 s.
HOME=$runtime XDG_CONFIG_HOME=$runtime/config \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --load="module-null-sink norewinds=1" --load=module-native-protocol-unix \
  --log-target=stderr --log-level=debug --log-time=1 2>"$work/server.log" &
server=$!
recorder=""
sampler=""
stop() {
  # The clients first, so that none sees the server go.
  for p in $sampler $recorder; do kill "$p" 2>/dev/null; done
  for p in $sampler $recorder; do wait "$p" 2>/dev/null; done
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 130' INT TERM
tries=0
until HOME=$runtime pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "the PulseAudio server did not start; its log is $work/server.log" >&2
    exit 77
  fi
  sleep 0.05
done
HOME=$runtime parec --device=null.monitor --raw --format=s16le --rate=48000 --channels=1 \
  --latency-msec=50 "$work/monitor.raw" &
recorder=$!
# The look at the latency costs the server little: no shared memory pool is
# made for it, and it comes once a second.
printf 'enable-shm = no\n' >"$runtime/sampler.conf"
: >"$work/latency.txt"
(while :; do
  sleep 1
  HOME=$runtime PULSE_CLIENTCONFIG=$runtime/sampler.conf pactl list sink-inputs 2>/dev/null | awk '
    /Buffer Latency:/ { b = $3 } /Sink Latency:/ { print (b + $3) / 1000 }'
done) >>"$work/latency.txt" &
sampler=$!
SDL_AUDIODRIVER=pulseaudio "$@"
status=$?
heard=$(awk '/(Implicit|Actual) underrun of / { open = 1 }
  /end of underrun/ && open { heard++; open = 0 }
  END { print heard + 0 }' "$work/server.log")
latency=$(awk '{ sum += $1; n++; if ($1 > max) max = $1 }
  END { if (n) printf "server latency %.1f ms mean, %.1f ms max", sum / n, max;
        else printf "no latency sampled" }' "$work/latency.txt")
echo "pulseaudio: $heard underruns heard, $latency" >&2
exit $status
