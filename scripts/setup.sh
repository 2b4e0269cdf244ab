#!/bin/sh
# Installs every Debian package that building, testing and running veltrane need.
set -e
PKGS="juce-modules-source cmake ninja-build g++ pkgconf libgtest-dev libgmock-dev libbenchmark-dev ccache \
xvfb xauth libgl1-mesa-dri libgl1-mesa-dev imagemagick x11-utils xdotool mesa-utils \
jackd2 jalv lilv-utils lv2-dev sordi ca-certificates libcurl4-gnutls-dev openssl \
libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev \
libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev python3 python3-numpy fonts-liberation2 fluid-soundfont-gm timgm6mb-soundfont fluidsynth libfluidsynth-dev gigtools ardour mda-lv2 dragonfly-reverb-lv2 hexter dssi-dev patch gdb \
python3-mido python3-pil libasound2-plugins midicsv valgrind clang libclang-rt-dev python3-fonttools"
# What fonts/make-fonts.py needs besides (it is run by hand): ./scripts/setup.sh fonts
if [ "$1" = fonts ]; then
  PKGS="$PKGS fonts-inter fonts-noto-core python3-brotli"
  command -v npm >/dev/null 2>&1 || PKGS="$PKGS npm"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
