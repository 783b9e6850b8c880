#!/bin/sh
# Makes the Debian package from a build's install rules (cpack -G DEB),
# installs it with apt-get as a user would, runs the installed player
# headless with a key script as a user it has never seen, makes a thumbnail
# with the installed kv1, and removes the package.
#   scripts/package-check.sh [BUILD_DIR]
set -e
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
cd "$work"
deb=$(ls kivoplay_*.deb)
dpkg-deb -c "$deb" >contents.txt
for f in usr/bin/kivoplay usr/bin/kv1 usr/share/man/man1/kivoplay.1 usr/share/man/man1/kv1.1 \
  usr/share/applications/kivoplay.desktop usr/share/kivoplay/tessary.fon; do
  grep -q " \./$f\$" contents.txt || { echo "$deb lacks $f" >&2; exit 1; }
done
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "./$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $SUDO apt-get remove -y -qq kivoplay >/dev/null; rm -rf "$work"' EXIT

desktop-file-validate /usr/share/applications/kivoplay.desktop
cat >open.keys <<'KEYS'
key space
wait 2
key space
wait 1
key alt-f enter
wait 1
shot open.png
key esc
wait 1
key esc y
KEYS
mkdir home
HOME="$work/home" KIVOPLAY_VIDEO=headless KIVOPLAY_KEYS=open.keys kivoplay >/dev/null
for f in MELODY.KV1 RAINSONG.KV1 sounder.txt tessary.fon; do
  [ -f "home/.local/share/kivoplay/$f" ] || { echo "the user's folder lacks $f" >&2; exit 1; }
done
[ -s open.png ]
kv1 convert /usr/share/kivoplay/RAINSONG.KV1 thumb.png --page 1 --size 128
# The PNG header's width and height: 128 x 96.
[ "$(od -An -tx1 -j16 -N8 thumb.png | tr -d ' \n')" = 0000008000000060 ]
echo "$deb: installed, run and removed"
