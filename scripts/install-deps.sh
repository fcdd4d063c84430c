#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Quiet and quick when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxerces-c-dev libjpeg-dev libpng-dev zlib1g-dev libtiff-dev
  libasound2-dev libfreetype-dev libfontconfig-dev libx11-dev fonts-ipafont-gothic
  libcairo2-dev xvfb xauth xdotool x11-apps imagemagick
  x11-utils  # xwininfo and xprop, which the X tests read the server's windows with
  libxrandr-dev x11-xserver-utils  # the monitors (RandR), and xrandr that sets them in the two-monitor tests
  twm  # the window manager of the Xvfb minimise test (Xvfb alone iconifies nothing)
  ffmpeg faad lame mpg123 sox libsox-fmt-all dosfstools mtools fdisk libxml2-utils xxd
  desktop-file-utils shared-mime-info  # the desktop's tools that compile the file types' entries
  libglib2.0-dev libglib2.0-bin dbus-daemon  # the status-notifier tray and its test's private session bus
  libdiscid-dev
  libjpeg-turbo-progs netpbm libtiff-tools imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
