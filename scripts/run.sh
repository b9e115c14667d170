#!/usr/bin/env bash
# Builds Quenvar and starts it on its built-in demo: the headless monitor with a simulated SQL
# Server of lively blocking in the same process, in a profile folder of its own. It prints a line
# per poll and per state change until Ctrl+C, then stops in order.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quenvar-monitor
exec ./build/src/cli/quenvar-monitor run --demo "$@"
