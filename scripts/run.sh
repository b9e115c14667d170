#!/usr/bin/env bash
# Builds Quenvar and starts it on its built-in demo: a simulated SQL Server with lively blocking,
# watched by the console monitor, which prints the blocking snapshot every 2 seconds until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quenvar-simserver quenvar-monitor

simulator_output=$(mktemp)
./build/simserver/quenvar-simserver --listen 127.0.0.1:0 --demo >"$simulator_output" </dev/null &
simulator_pid=$!
trap 'kill "$simulator_pid" 2>/dev/null; wait "$simulator_pid" 2>/dev/null; rm -f "$simulator_output"' EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$simulator_output" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The demo SQL Server simulator did not start." >&2
  exit 1
fi
echo "Demo SQL Server simulator on 127.0.0.1:$port (login sa, password demo). Ctrl+C ends."
./build/src/cli/quenvar-monitor probe --server "127.0.0.1,$port" --login sa --password demo --interval 2
