#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: against the release build that
# users run (g++), and under AddressSanitizer and UndefinedBehaviorSanitizer (clang, so that the
# libFuzzer targets build and run too); then the Windows build, whose tests run under wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/check-format.sh"

bash "$root/scripts/build.sh" "$root/build" -DFX2TOOLS_TESTS=ON
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build-asan" -DFX2TOOLS_SANITIZE=ON

echo "== tests of the release build"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$root/build-asan" && ctest --output-on-failure -j "$(nproc)")
echo "== the Windows build, its tests under wine"
bash "$root/scripts/build-windows.sh" "$root/build-windows"
# Under parallel load a wine process now and then dies before the test's main() runs (no output,
# 0.01 s); such a test gets one more start. A test that fails in its own code fails both times.
(cd "$root/build-windows" && ctest --output-on-failure -j "$(nproc)" --repeat until-pass:2)
