#!/usr/bin/env bash
# Builds Quenvar and starts the desktop program on its built-in demo: simulated SQL Servers with
# lively blocking in the same process, in a profile folder of its own. Without a display it says
# so and runs the headless monitor on the same demo instead (a line per poll until Ctrl+C).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build -j"$(nproc)" --target quenvar
  exec ./build/src/ui/app/quenvar --demo "$@"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the headless demo instead."
cmake --build build -j"$(nproc)" --target quenvar-monitor
exec ./build/src/cli/quenvar-monitor run --demo "$@"
