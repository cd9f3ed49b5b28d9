#!/usr/bin/env bash
# Installs every system package that building, running and testing Tallora needs.
# Idempotent: a second run only checks that everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-pdf-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6svg6 libqt6pdf6 libqt6pdfquick6 libqt6sql6-sqlite
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-dialogs
  qml6-module-qtquick-pdf qml6-module-qttest qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-platform qml6-module-qtcore
  qcoro-qt6-dev qtkeychain-qt6-dev
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libssl-dev openssl
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  x11-apps imagemagick libgtest-dev fontconfig fonts-noto-core poppler-utils curl wrk python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup: all ${#PACKAGES[@]} packages present"
