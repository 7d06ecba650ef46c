#!/usr/bin/env bash
# The main window as a screen reader meets it: every control of ours that can
# take the focus has a name, and the labelled ones are tied to their labels.
# Runs ql on a simulated card in a private sandbox and reads it over AT-SPI.
set -euo pipefail
stage="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
box="$(mktemp -d)"
trap 'kill -9 "${pid:-0}" 2>/dev/null || true; rm -rf "$box"' EXIT
export XDG_RUNTIME_DIR="$box/run" XDG_CONFIG_HOME="$box/config" XDG_DATA_HOME="$box/data" XDG_CACHE_HOME="$box/cache"
export SDL_AUDIODRIVER=dummy QL_PROMPT_LOG="$box/prompts.log"
mkdir -p "$XDG_RUNTIME_DIR"
"$stage/qlcard" create "$box/card" >/dev/null
"$stage/qlcard" attach "$box/card" >/dev/null
"$stage/ql" >"$box/ql.out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 100); do grep -q "device list" "$box/prompts.log" 2>/dev/null && break; sleep 0.1; done
/usr/bin/python3 "$here/atspi_dump.py" ql 20 "Favorites" "Preview" "Quillet Folder" "Files"
