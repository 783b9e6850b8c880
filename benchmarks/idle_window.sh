#!/bin/sh
# How a window at rest costs the machine: the program in a window (under
# Xvfb) on the real clock, idle at the main screen, and over 10 s the
# wake-ups (context switches of all its threads, voluntary and not) and the
# share of a core it used. AUDIO=sdl (with SDL_AUDIODRIVER, for instance
# pulseaudio or disk) measures it with live sound; the default is none.
#   benchmarks/idle_window.sh [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
audio=${AUDIO:-none}
seconds=10
dir=$(mktemp -d)
player=""
trap '[ -n "$player" ] && kill $player 2>/dev/null; rm -rf "$dir"' EXIT
cp "$build"/kivoplay "$build"/tessary.fon songs/MELODY.KV1 "$dir"/
printf 1 > "$dir"/sounder.txt
# Both start pauses ended, then the main screen for about 20 s.
cat > "$dir"/keys <<'KEYS'
key space
wait 20
key space
wait 6000
key esc y
KEYS

switches() {  # all threads of the process
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'
}
cpu_ticks() {  # user and system time, in clock ticks
  awk '{ print $14 + $15 }' /proc/"$1"/stat
}

(cd "$dir" && exec xvfb-run -a sh -c 'echo $$ >pid; exec env KIVOPLAY_VIDEO=window \
  KIVOPLAY_CLOCK=real KIVOPLAY_AUDIO="$0" KIVOPLAY_KEYS=keys ./kivoplay >out 2>err' "$audio") &
for _ in $(seq 100); do
  [ -s "$dir"/pid ] && break
  sleep 0.1
done
player=$(cat "$dir"/pid 2>/dev/null || true)
[ -n "$player" ] || { echo "the player did not start" >&2; exit 1; }
sleep 4  # past the start pauses, at the main screen
s0=$(switches "$player") c0=$(cpu_ticks "$player")
sleep "$seconds"
s1=$(switches "$player") c1=$(cpu_ticks "$player")
hz=$(getconf CLK_TCK)
echo "idle window (audio $audio) over $seconds s:" \
  "$(((s1 - s0) / seconds)) wake-ups a second," \
  "$(awk -v c=$((c1 - c0)) -v hz="$hz" -v s=$seconds 'BEGIN { printf "%.2f", 100 * c / hz / s }') % of a core"
wait
