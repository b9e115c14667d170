#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Idempotent and non-interactive: apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc unixodbc-dev tdsodbc freetds-bin freetds-dev
  libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libssl-dev openssl
  libpugixml-dev zlib1g-dev
  nlohmann-json3-dev
  python3 python3-aiosmtpd openssl
  locales
  qt6-base-dev qt6-svg-dev libqt6svg6-dev qt6-charts-dev libqt6charts6-dev libqt6opengl6-dev
  xvfb xauth imagemagick
  libgif-dev poppler-utils
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale lets the tests prove that stored numbers keep a full stop.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null 2>&1 || true
  fi
fi
