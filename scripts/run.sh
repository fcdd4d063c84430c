#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/orvella ]; then
  exec build/bin/orvella "$@"
fi
echo "The program itself is not built yet: the libraries, codec harnesses (build/bench/) and tests are."
