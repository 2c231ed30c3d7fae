#!/usr/bin/env bash
# Installs the Debian packages Brixel needs that are not there yet.
# Usage: deps.sh build|test
set -euo pipefail
build_pkgs=(cmake g++ ninja-build pkg-config qt6-base-dev libjpeg62-turbo-dev
            libgtest-dev libgmock-dev libbenchmark-dev libgif-dev zlib1g-dev)
# Chromium is the browser among the GIF readers, GdkPixbuf (through
# python3-gi) another; GIMP, GraphicsMagick, ffmpeg, libvips and netpbm
# write GIFs for them; icoutils and GraphicsMagick make and read the icons
# and bitmaps of the interop tests; openbox is the window manager of the
# placement tests.
test_pkgs=(imagemagick giflib-tools gifsicle python3 python3-pil chromium xvfb xauth x11-utils xdotool
           xclip openbox desktop-file-utils python3-gi gir1.2-gdkpixbuf-2.0 gimp graphicsmagick ffmpeg
           libvips-tools netpbm icoutils)
pkgs=("${build_pkgs[@]}")
[ "${1:-build}" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
