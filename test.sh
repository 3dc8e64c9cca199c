#!/usr/bin/env bash
# Installs what is missing (Debian 12), configures, builds and runs every test.
#   ./test.sh                      normal build in build/
#   KY_BUILD_DIR=dir ./test.sh -DOPTION=...   another build folder with extra CMake options
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ky_ensure_deps

build=${KY_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "$@" > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600
