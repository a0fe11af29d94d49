#!/usr/bin/env bash
# A whole `vantrel -p` of a 24LC128 on a simulated board whose emulated 8051 runs our firmware,
# this tree against an earlier commit (default: the one before the firmware's identify request,
# the wait for it in place of the 100 ms pause, and fx2sim's skip of counted waits), each with
# its own fx2sim, vantrel and firmware. hexconv_timing (bench/hexconv) starts every command
# itself, runs the two in interleaved rounds after warm-up and gives the medians of their wall
# times; every run must exit with 0, and afterwards each board holds the new image. Both sides
# restore their board's EEPROM file with cp inside the timed run, the same few milliseconds for
# each. Target: this tree at least 1.5x faster.
# Usage: bench/fx2sim/speedup.sh [COMMIT] [ROUNDS]   (JOBS: parallel jobs of the build of COMMIT)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
base_commit="${1:-39218a6}"
rounds="${2:-10}"

bash "$root/bench/build.sh" fx2sim vantrel hexconv eeprom_access_firmware hexconv_timing
build="$root/build-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The earlier commit, built as this tree is (release, no tests).
mkdir "$work/base-src"
git -C "$root" archive "$base_commit" | tar -x -C "$work/base-src"
cmake -S "$work/base-src" -B "$work/base-build" -DCMAKE_BUILD_TYPE=Release -DFX2TOOLS_TESTS=OFF >/dev/null
cmake --build "$work/base-build" --target fx2sim vantrel eeprom_access_firmware -j "${JOBS:-$(nproc)}" >/dev/null

# Random bytes after a first byte of 0xFF: no boot record, so the board enumerates with its own
# ids whatever the rest holds (a first 0xC0 or 0xC2 would make the board boot from it).
{ printf '\377'; head -c 16383 /dev/urandom; } >"$work/old.bin"
{ printf '\377'; head -c 16383 /dev/urandom; } >"$work/new.bin"
(cd "$work" && "$build/hexconv/hexconv" new.bin -o=new.hex -s >/dev/null)
cd "$work"

# One side: restore its board, then program it. No Vend_Ax.hex here, so each vantrel loads the
# firmware of its own build.
side() {
    local name="$1" tree="$2"
    echo ":: $name cp old.bin board.$name.bin && $tree/sim/fx2sim --cpu=8051 --eeprom-type 24LC128" \
        "--eeprom board.$name.bin -- $tree/loader/vantrel -t 24LC128 -p new.hex"
}
# shellcheck disable=SC2046
"$build/bench/hexconv/hexconv_timing" --rounds "$rounds" --warmup 2 $(side this "$build") \
    $(side base "$work/base-build") >timing.txt
for name in this base; do
    cmp -s "board.$name.bin" new.bin || { echo "$name: the EEPROM does not hold the new image" >&2; exit 1; }
done

this_ms=$(awk '$2 == "this" { print $4 }' timing.txt)
base_ms=$(awk '$2 == "base" { print $4 }' timing.txt)
speedup=$(echo "scale=3; $base_ms / $this_ms" | bc)
echo "vantrel -t 24LC128 -p on fx2sim --cpu=8051 (backup read, write of 256 blocks, read-back),"
echo "$rounds interleaved rounds after 2 of warm-up, median wall time in milliseconds"
printf '%-24s %10s\n' "this tree" "$this_ms" "commit $base_commit" "$base_ms"
echo "speedup: ${speedup}x"
if (($(echo "$speedup >= 1.5" | bc))); then
    echo "  met:    at least 1.5x faster than commit $base_commit"
else
    echo "  MISSED: at least 1.5x faster than commit $base_commit"
fi
