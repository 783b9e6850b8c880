#!/bin/sh
# Installs the Debian 12 packages KivoPlay builds, runs and tests with.
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libfreetype-dev libpng-dev \
fonts-dejavu-core libadplug-dev libsoxr-dev libsndfile1-dev libgtest-dev libbenchmark-dev \
xvfb xauth x11-utils xdotool clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
