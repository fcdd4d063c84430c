#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# CI builds with clang; a warning that only GCC gives must not keep a user from the program, so this
# build reports warnings without stopping (a developer's own tree still stops on them).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_WERROR=OFF >/dev/null
# The program and what it loads or starts; the tests are built by scripts/test.sh.
cmake --build build -j "$(nproc)" --target orvella
exec build/bin/orvella "$@"
