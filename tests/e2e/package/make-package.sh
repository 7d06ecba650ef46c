#!/usr/bin/env bash
# Makes the Debian package of this build into a folder of its own (the
# package that scripts/package leaves in build/ is not touched).
set -euo pipefail
cpack="$1" config="$2" out="$3"
rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  exit 1
fi
ls "$out"/quillet-transfer_*.deb
