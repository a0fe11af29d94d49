#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is not as clang-format (the tree's .clang-format) leaves it,
# and lists those files; `clang-format -i` on them mends it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
unformatted=()
while IFS= read -r -d '' f; do
  clang-format --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
done < <(git ls-files -z '*.c' '*.h' '*.cpp')
if ((${#unformatted[@]})); then
  echo "Not as clang-format leaves them (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "Format check: every C and C++ file is as clang-format leaves it"
