#!/usr/bin/env bash
# Installs every Debian package the build, the app, the stand-in server and the tests need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev qt6-pdf-dev libqt6pdfwidgets6
  libqt6sql6-sqlite qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
  libgl-dev libxkbcommon-dev libvulkan-dev
  libyuv-dev libpng-dev libjpeg-dev libfontconfig-dev libssl-dev libxml2-dev libpugixml-dev zlib1g-dev libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev libbenchmark-dev qtkeychain-qt6-dev
  dbus-daemon fonts-noto-cjk gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-translations-l10n
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${JR_APT_UPDATED:-0}" != 1 ]; then $SUDO apt-get update; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
