#!/usr/bin/env bash
# Installs everything Sarvek TV needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-svg-dev qt6-5compat-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtmultimedia qml6-module-qttest
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml-models qml6-module-qtquick-particles
  qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6
  libvlc-dev libvlccore-dev libvlc-bin vlc-bin vlc-plugin-base libmpv-dev
  mpv
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-gl gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-tools libgstreamer1.0-dev
  libsqlite3-dev libqrencode-dev librlottie-dev
  libzbar-dev zbar-tools
  libcpp-httplib-dev libssl-dev openssl
  fonts-ukij-uyghur fonts-wqy-microhei fonts-noto-core fonts-dejavu-core
  fonts-material-design-icons-iconfont python3-fonttools
  curl ffmpeg xvfb xauth x11-utils xdotool imagemagick dbus-x11
  gdb
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libVLC scans every plug-in at each start unless the plug-in cache exists; building it once
# takes libVLC's start from about half a second to a few milliseconds.
VLC_PLUGINS=/usr/lib/x86_64-linux-gnu/vlc/plugins
if [ -d "$VLC_PLUGINS" ] && [ ! -f "$VLC_PLUGINS/plugins.dat" ]; then
  CACHE_GEN=$(dpkg -L libvlc-bin 2>/dev/null | grep -m1 'vlc-cache-gen$' || true)
  [ -n "$CACHE_GEN" ] && $SUDO "$CACHE_GEN" "$VLC_PLUGINS" || true
fi
