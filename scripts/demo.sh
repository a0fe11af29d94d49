#!/usr/bin/env bash
# Sets up the machine, builds the tools and runs the main job: on a simulated 24LC128 board
# holding a sample image, vantrel lists the board, loads our EEPROM access firmware into the
# emulated FX2, reads the EEPROM, programs a new image and verifies it, and the simulated EEPROM
# file shows the result. hexconv makes the new image's HEX file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DFX2TOOLS_TESTS=OFF

vantrel="$root/build/loader/vantrel"
hexconv="$root/build/hexconv/hexconv"
fx2sim="$root/build/sim/fx2sim"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# There is no Vend_Ax.hex here, so vantrel loads our own EEPROM access firmware from the build
# (build/share/fx2-eeprom-tools); the emulated FX2 runs it, and it reads and writes the simulated
# 24LC128 over the chip's I2C bus.

# The board's EEPROM starts with an FX2 "C0" boot record (VID 04B4, PID 8613) and a label.
{ printf '\xC0\xB4\x04\x13\x86\x00\xA0\x00'; printf 'sample board image'; } > board_eeprom.bin

# Dumps of a 16 KiB part are mostly erased rows; show each run of them as one line.
fold_erased_rows() {
  awk '/^[0-9A-F]+: (FF )+$/ { n++; next }
       { if (n) { printf "        ... %d rows of FF ...\n", n; n = 0 } print }
       END { if (n) printf "        ... %d rows of FF ...\n", n }'
}

on_board() {
  echo
  echo "\$ vantrel $*"
  "$fx2sim" --cpu=8051 --eeprom-type 24LC128 --eeprom board_eeprom.bin -- "$vantrel" "$@" | fold_erased_rows
}

on_board --list
on_board -t 24LC128 -r original.hex

# The new image gives the board a new identity: a C0 record with the ids of a Saleae Logic
# (0925:3881, a board of vantrel's table), which the board shows from its next power-up on: each
# run below starts the simulated board afresh, as a replug does.
{ printf '\xC0\x25\x09\x81\x38\x00\x00\x00'; printf 'new image, programmed by vantrel'; } > new.bin
echo
echo "\$ hexconv new.bin -o=new.hex"
"$hexconv" new.bin -o=new.hex
cat new.hex; echo

on_board -t 24LC128 -p new.hex
on_board --list
on_board -t 24LC128 -v new.hex

echo
echo "Simulated EEPROM file afterwards (first 64 of $(wc -c < board_eeprom.bin) bytes):"
od -A x -t x1z -N 64 board_eeprom.bin
