#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: the layout, the desktop's files validated, and
# both programs finding their data from the installed prefix instead of the build tree.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

png_of_size() { file -b "$1" | grep -q "^PNG image data, $2 x $2,"; }
quiet() { "$@" >/dev/null 2>&1; }
man_clean() { test -z "$(man --warnings -l "$1" 2>&1 >/dev/null)"; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; rc=$?
check "cmake --install succeeds" test $rc -eq 0
usr=$work/root/usr
id=org.qelvane.Qelvane
for file in bin/qelvane bin/qelvane-watch share/qelvane/demo-visitor.avi share/applications/$id.desktop \
            share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
            share/man/man1/qelvane.1.gz share/man/man1/qelvane-watch.1.gz; do
  check "installs $file" test -s "$usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  check "icon of ${size}x$size" png_of_size "$usr/share/icons/hicolor/${size}x$size/apps/$id.png" "$size"
done
check "installs the user guide" test -s "$usr/share/doc/qelvane/README.md"
for picture in $(grep -o 'docs/[a-z-]*\.png' "$usr/share/doc/qelvane/README.md" | sort -u); do
  check "installs the guide's picture $picture" test -s "$usr/share/doc/qelvane/$picture"
done
check "installs no manual source among the guide's pictures" test ! -e "$usr/share/doc/qelvane/docs/man"
for language in English ChineseBig5 ChineseSimp; do
  check "installs the language $language" test -s "$usr/share/qelvane/lang/$language.lag"
done

check "the desktop entry is valid" desktop-file-validate "$usr/share/applications/$id.desktop"
check "the desktop entry starts qelvane" grep -qx 'Exec=qelvane' "$usr/share/applications/$id.desktop"
check "the desktop entry names the installed icon" grep -qx "Icon=$id" "$usr/share/applications/$id.desktop"
check "the AppStream file, entry and icons are valid together" quiet appstreamcli validate-tree --no-net "$usr"
for page in qelvane qelvane-watch; do
  check "man page $page reads without warnings" man_clean "$usr/share/man/man1/$page.1.gz"
done

# The installed programs take their data from the prefix, wherever it is.
out=$("$usr/bin/qelvane-watch" 2>"$work/err"); rc=$?
check "installed qelvane-watch runs without arguments" test $rc -eq 0
check "on the installed demo clip" grep -qF "$usr/share/qelvane/demo-visitor.avi" "$work/err"
check "and sees its two visits" grep -q '"frames": 900, .*"alarms": 2' <<<"$out"
help=$("$usr/bin/qelvane" --help 2>&1)
check "installed qelvane lists the installed languages" grep -q 'ChineseBig5, ChineseSimp, English' <<<"$help"
exit $fail
