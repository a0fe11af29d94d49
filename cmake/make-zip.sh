#!/usr/bin/env bash
# Packs the Windows programs into a zip that is the same byte for byte from the same sources:
# every file and folder dated SOURCE_DATE_EPOCH, names in sorted order, no extra fields.
# Usage: make-zip.sh <zip> <staging-dir> <epoch> <zip-path>=<source-file>...
set -euo pipefail
zip_file="$1" stage="$2" epoch="$3"
shift 3
rm -rf "$stage" "$zip_file"
mkdir -p "$stage"
for entry in "$@"; do
  target="$stage/${entry%%=*}"
  mkdir -p "$(dirname "$target")"
  case "$target" in
    *.txt) sed 's/\r*$/\r/' "${entry#*=}" >"$target" ;;  # Windows' own line ends for Notepad
    *) cp "${entry#*=}" "$target" ;;
  esac
  chmod 644 "$target"
done
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' | TZ=UTC zip -X -D -q -@ "$zip_file")
