#!/usr/bin/env bash
# Checks that configuring a built tree again leaves nothing to build: every file written at configure
# time that a build step depends on keeps its time stamp when its content stays the same, so that a start
# of scripts/run.sh with nothing changed goes straight to the program.
# Usage: check-reconfigure.sh [BUILD DIR]   (default build/; the tree must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -f "$dir/build.ninja" ] || { echo "no configured tree in $dir"; exit 2; }
if ! ninja -C "$dir" -n | grep -qx 'ninja: no work to do.'; then
  echo "$dir is not up to date; build it first"
  exit 2
fi
cmake -S . -B "$dir" >/dev/null
if ninja -C "$dir" -n | grep -qx 'ninja: no work to do.'; then
  echo "a second configure of $dir leaves nothing to build"
  exit 0
fi
echo "FAILED: a second configure of $dir makes work:"
ninja -C "$dir" -n | grep '^\[' | sed -n '1,10p'
echo "because:"
ninja -C "$dir" -n -d explain 2>&1 | grep 'older than most recent input' | sed -n '1,10p'
exit 1
