#!/usr/bin/env bash
# The package as a user gets it: installed with apt-get, the programs answer
# from /usr/bin, a file goes from /usr/bin/ql to a simulated card, the menu
# entry finds its icon, "man -w ql" finds the page; then purged, leaving no
# file of the package behind and the desktop's caches as they were.
#
# Safe on a developer's machine: it needs root (CI runs as root) and skips
# otherwise; it never touches a Quillet Transfer that is installed already;
# the send runs in a private home and runtime folder; the package is purged
# on every way out.
set -uo pipefail
deb_dir="$1" version="$2"
deb="$(realpath "$(ls "$deb_dir"/quillet-transfer_*.deb)")" || exit 1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${db:Status-Status}' quillet-transfer 2>/dev/null | grep -qv '^not-installed$' ||
   [ -e /usr/lib/quillet-transfer ]; then
  echo "SKIP: Quillet Transfer is installed on this machine already; it is left alone"
  exit 77
fi

work="$(mktemp -d)"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
installed=0
finish() {
  if [ $installed -eq 1 ]; then apt purge quillet-transfer >"$work/purge-on-exit.log" 2>&1; fi
  rm -rf "$work"
}
trap finish EXIT

# What of the package's paths is there before (shared folders, other icons).
dpkg-deb -x "$deb" "$work/root" || exit 1
(cd "$work/root" && find . -mindepth 1 | sed 's|^\.||' | LC_ALL=C sort) >"$work/paths"
while IFS= read -r p; do [ -e "$p" ] || [ -L "$p" ] && echo "$p"; done <"$work/paths" >"$work/there-before"
brf_before=0; [ -e /usr/share/mime/text/x-brf.xml ] && brf_before=1

installed=1
if ! apt install --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: apt-get install" >&2
  exit 1
fi
[ "$(dpkg-query -W -f='${Version}' quillet-transfer)" = "$version" ] || fail "installed version"

# The programs answer from /usr/bin.
[ "$(/usr/bin/ql --version)" = "Quillet Transfer (ql) $version" ] || fail "ql --version: $(/usr/bin/ql --version)"
/usr/bin/ql --help >"$work/help" 2>"$work/help.err" || fail "ql --help exits $?"
grep -q '/verify' "$work/help" || fail "ql --help names no /verify"
[ -s "$work/help.err" ] && fail "ql --help wrote to standard error"
/usr/bin/qll --version | grep -qF "$version" || fail "qll --version"
/usr/bin/qlcard --version | grep -qF "$version" || fail "qlcard --version"
[ "$(man -w ql 2>&1)" = /usr/share/man/man1/ql.1.gz ] || fail "man -w ql: $(man -w ql 2>&1)"

# The menu entry, its icon, the braille types, as the desktop's triggers left them.
grep -qx 'Icon=quillet-transfer' /usr/share/applications/quillet-transfer.desktop || fail "menu entry without icon"
[ -f /usr/share/icons/hicolor/scalable/apps/quillet-transfer.svg ] || fail "no icon in the theme"
[ -f /usr/share/mime/text/x-brf.xml ] || fail "the MIME database does not know braille files"
if command -v update-desktop-database >/dev/null; then
  grep -q 'quillet-transfer.desktop' /usr/share/applications/mimeinfo.cache || fail "the desktop database lacks the entry"
fi
[ -f "/usr/lib/quillet-transfer/common/installed/Quillet Transfer.ini" ] ||
  fail "no install record: Software... would replace the package's folder"

# A send from /usr/bin/ql, in a private home, to a simulated card.
home="$work/home"
mkdir -p "$home/pc" "$home/runtime"
chmod 700 "$home/runtime"
printf 'Sent from the installed package.\n' >"$home/pc/packaged.txt"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" SDL_AUDIODRIVER=dummy "$@"
}
run /usr/bin/qlcard create "$home/card" --capacity 64M >/dev/null || fail "qlcard create"
run /usr/bin/qlcard attach "$home/card" || fail "qlcard attach"
run timeout 120 /usr/bin/ql /q "$home/pc/packaged.txt" >"$work/send.log" 2>&1 || fail "ql /q exits $?: $(cat "$work/send.log")"
grep -rlq 'Sent from the installed package' "$home/card" --exclude-dir=.quillet || fail "the file did not reach the card"
run /usr/bin/qlcard detach --all || true

# Purged, nothing of it stays.
if ! apt purge quillet-transfer >"$work/purge.log" 2>&1; then
  cat "$work/purge.log" >&2
  fail "apt-get purge"
fi
installed=0
dpkg-query -W -f='${db:Status-Status}' quillet-transfer 2>/dev/null | grep -qv '^not-installed$' &&
  fail "dpkg still knows the package"
while IFS= read -r p; do
  grep -qxF "$p" "$work/there-before" && continue
  { [ -e "$p" ] || [ -L "$p" ]; } && fail "left behind: $p"
done <"$work/paths"
[ $brf_before -eq 0 ] && [ -e /usr/share/mime/text/x-brf.xml ] && fail "the MIME database still knows braille files"
if [ -f /usr/share/applications/mimeinfo.cache ] && grep -q 'quillet-transfer.desktop' /usr/share/applications/mimeinfo.cache; then
  fail "the desktop database still names the entry"
fi
[ $status -eq 0 ] && echo "installed, used and purged: all good ($(basename "$deb"))"
exit $status
