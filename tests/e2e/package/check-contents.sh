#!/usr/bin/env bash
# What the package holds and what the validators say of it:
# - its control fields (name, the project's version, computed dependencies);
# - /usr/lib/quillet-transfer is the staged tree file for file (and the
#   package's install record), stripped, with /usr/bin links into it;
# - the desktop's files: menu entry, autostart entry, braille MIME package,
#   icons (the PNGs at their sizes), AppStream metadata, man pages, docs;
# - desktop-file-validate, appstreamcli validate, man's own warnings and
#   lintian: no errors.
set -uo pipefail
deb_dir="$1" stage="$2" version="$3"
deb="$(ls "$deb_dir"/quillet-transfer_*.deb)" || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

dpkg-deb -x "$deb" "$work/root" || exit 1
root="$work/root"
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields.
[ "$(field Package)" = quillet-transfer ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), the project is $version"
depends="$(field Depends)"
for dep in libc6 libwxgtk3.2 libespeak-ng1 liblouis libsodium libglib2.0-0 libcurl unrtf; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# The program folder is the staged tree.
program="$root/usr/lib/quillet-transfer"
(cd "$stage" && find . -type f -o -type l | LC_ALL=C sort) >"$work/staged"
(cd "$program" && find . -type f -o -type l | LC_ALL=C sort | grep -vxF './common/installed/Quillet Transfer.ini') \
  >"$work/packaged"
if ! diff "$work/staged" "$work/packaged" >"$work/diff"; then
  fail "the program folder differs from build/stage (< staged only, > packaged only; a file left in build/stage" \
       "by an earlier build shows here too):"
  cat "$work/diff" >&2
fi
[ -f "$program/common/installed/Quillet Transfer.ini" ] || fail "no install record of the package"
for f in ql qll qlcard tlr cvdoctext cvpdftext common/ovr/bin/tne-worker; do
  [ -x "$program/$f" ] || fail "$f is not an executable program"
done
while IFS= read -r -d '' f; do
  if file -b "$f" | grep -q '^ELF' && file -b "$f" | grep -q 'not stripped'; then fail "not stripped: ${f#$root}"; fi
done < <(find "$program" -type f -print0)
for p in ql qll qlcard; do
  [ "$(readlink "$root/usr/bin/$p")" = "../lib/quillet-transfer/$p" ] || fail "/usr/bin/$p is not a link into the program folder"
done

# The desktop's files.
for f in usr/share/applications/quillet-transfer.desktop etc/xdg/autostart/quillet-launcher.desktop \
         usr/share/mime/packages/quillet-transfer.xml usr/share/metainfo/com.ovr.QuilletTransfer.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/quillet-transfer.svg \
         usr/share/man/man1/ql.1.gz usr/share/man/man1/qll.1.gz usr/share/man/man1/qlcard.1.gz \
         usr/share/doc/quillet-transfer/copyright usr/share/doc/quillet-transfer/changelog.gz \
         usr/share/doc/quillet-transfer/ql_doc.htm; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
grep -q 'Generated' "$root/usr/share/mime/packages/quillet-transfer.xml" && fail "the MIME package carries the per-user mark"
for size in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/quillet-transfer.png"
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" 2>/dev/null |
                  awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "${w:-0}x${h:-0}" = "${size}x${size}" ] || fail "icon $size: ${w:-none}x${h:-none}"
done
grep -qx 'Icon=quillet-transfer' "$root/usr/share/applications/quillet-transfer.desktop" || fail "the menu entry has no icon"
conffiles="$(dpkg-deb -I "$deb" conffiles 2>/dev/null)"
grep -qx '/etc/xdg/autostart/quillet-launcher.desktop' <<<"$conffiles" || fail "the autostart entry is no conffile"

# Validators.
for f in usr/share/applications/quillet-transfer.desktop etc/xdg/autostart/quillet-launcher.desktop; do
  out="$(desktop-file-validate "$root/$f" 2>&1)" || fail "desktop-file-validate $f: $out"
  [ -z "$out" ] || fail "desktop-file-validate $f: $out"
done
out="$(appstreamcli validate --no-net "$root/usr/share/metainfo/com.ovr.QuilletTransfer.metainfo.xml" 2>&1)" ||
  fail "appstreamcli validate: $out"
for page in ql qll qlcard; do
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "man $page: $out"
done
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" >"$work/lintian" 2>&1 || {
  fail "lintian reports errors:"
  cat "$work/lintian" >&2
}
grep '^[WE]:' "$work/lintian" >&2 || true
[ $status -eq 0 ] && echo "package contents and validators: all good ($(basename "$deb"))"
exit $status
