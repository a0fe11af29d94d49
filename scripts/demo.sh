#!/usr/bin/env bash
# Sets up the machine, builds the tools and shows them at work in a scratch directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DFX2TOOLS_TESTS=OFF

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
hexconv="$root/build/hexconv/hexconv"

printf 'FX2 demo image\x00\x01\x02\xfe\xff' > sample.bin
echo "== hexconv: binary to Intel HEX"
"$hexconv" sample.bin -o=sample.hex
cat sample.hex; echo
echo "== hexconv: Intel HEX back to binary"
"$hexconv" sample.hex -o=roundtrip.bin
cmp sample.bin roundtrip.bin && echo "round trip identical: $(wc -c < roundtrip.bin) bytes"
