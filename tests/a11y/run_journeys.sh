#!/usr/bin/env bash
# Runs journeys of a screen-reader user against the staged ql: on the test
# display (scripts/test starts Xvfb and a D-Bus session with the
# accessibility bus), under a small window manager, as a desktop has one.
set -euo pipefail
stage="$1"
shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wm_home="$(mktemp -d)"
HOME="$wm_home" openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; rm -rf "$wm_home"' EXIT
# The window manager is there once it names itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
/usr/bin/python3 "$here/journeys.py" "$stage" "$@"
