#!/bin/sh
# Installs the Debian 12 packages KivoPlay builds, runs and tests with;
# --ci adds the second compiler and the formatter CI checks with.
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev \
fonts-dejavu-core libadplug-dev libsndfile1-dev libgtest-dev libbenchmark-dev \
libfluidsynth-dev timgm6mb-soundfont libasound2-dev \
xvfb xauth x11-utils xdotool x11-xkb-utils libx11-dev groff-base libcairo2-dev libcups2-dev \
poppler-utils cups-daemon cups-client abcmidi abcm2ps musescore3 pulseaudio pulseaudio-utils \
desktop-file-utils shared-mime-info dpkg-dev"
[ "$1" = "--ci" ] && PACKAGES="$PACKAGES clang clang-format-14 libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
