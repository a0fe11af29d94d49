#!/usr/bin/env bash
# Configures and builds one tree. Usage: build.sh <build-dir> [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
shift
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFX2TOOLS_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
