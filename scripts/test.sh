#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so that the libFuzzer targets build and run too).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

# The release tree is built first so that g++'s warnings are checked as well as clang's.
bash "$root/scripts/build.sh" "$root/build" -DFX2TOOLS_TESTS=OFF
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build-asan" -DFX2TOOLS_SANITIZE=ON

cd "$root/build-asan"
ctest --output-on-failure -j "$(nproc)"
