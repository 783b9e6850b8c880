#!/bin/sh
# Installs what is missing, builds KivoPlay and starts it: in a window when a
# display is reachable, otherwise as a headless demonstration that plays a
# sample song on the FM synthesizer into a WAV file.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything the README then uses: the player, kv1 and the manual pages.
cmake --build build -j"$(nproc)" --target kivoplay kv1 kv1_man_page

display_reachable() {
  [ -n "$WAYLAND_DISPLAY" ] && return 0
  [ -n "$DISPLAY" ] && xdpyinfo >/dev/null 2>&1
}

if [ "$KIVOPLAY_VIDEO" = "window" ] || { [ -z "$KIVOPLAY_VIDEO" ] && display_reachable; }; then
  exec ./build/kivoplay "$@"
fi

demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
cp build/kivoplay build/tessary.fon songs/*.KV1 "$demo"/
printf 2 > "$demo"/sounder.txt
(cd "$demo" && KIVOPLAY_VIDEO=headless KIVOPLAY_KEYS=../../scripts/demo.keys \
  KIVOPLAY_AUDIO=wav:demo.wav ./kivoplay "$@" >/dev/null)
echo "No display: KivoPlay played MELODY.KV1 headless on the FM synthesizer."
echo "  audio:   $(pwd)/$demo/demo.wav"
echo "  screens: $(pwd)/$demo/melody.png rainsong-page1.png rainsong-page2.png"
