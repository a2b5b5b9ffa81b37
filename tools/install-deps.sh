#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the
# demonstrations need. Run as root on a fresh machine.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  qtbase5-dev qtmultimedia5-dev qt5-image-formats-plugins libqt5svg5
  libtinyxml-dev libdvdread-dev libdvdnav-dev
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libudev-dev libvorbis-dev libpulse-dev
  dvdauthor ffmpeg lsdvd genisoimage xorriso udftools libcdio-utils dvdbackup time procps
  libxml2-utils imagemagick librsvg2-bin fonts-liberation fonts-noto-core fonts-noto-cjk xvfb xauth
  xdotool x11-utils libx11-dev libxtst-dev libxcb1-dev
  locales python3 procps strace
  desktop-file-utils appstream dpkg-dev file lintian dbus-daemon
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
