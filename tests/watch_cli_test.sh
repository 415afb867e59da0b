#!/usr/bin/env bash
# qelvane-watch end to end on the bundled demo clip: events, exit codes, snapshots.
set -u
watch=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

out=$("$watch" 2>"$tmp/err"); rc=$?
check "demo clip runs" test $rc -eq 0
check "demo visitor raises an alarm" grep -qE '^\{"t": [0-9.]+, "event": "asAlter", "rate": [0-9.]+\}$' <<<"$out"
check "summary counts the alarms" grep -qE '"frames": 900, "analysed": [0-9]+, "alarms": 2' <<<"$out"
check "the demo clip is named on stderr" grep -q demo-visitor "$tmp/err"
again=$("$watch" 2>/dev/null)
check "a file gives the same events every run" test "$out" = "$again"

"$watch" --threshold 2>/dev/null; check "a missing value is a bad option" test $? -eq 2
"$watch" --noise abc 2>/dev/null; check "a non-number is a bad option" test $? -eq 2
"$watch" --bogus 2>/dev/null; check "an unknown option is a bad option" test $? -eq 2
"$watch" "$tmp/none.avi" 2>"$tmp/err"; rc=$?
check "a missing file exits 1" test $rc -eq 1
check "with a one-line error" test "$(wc -l <"$tmp/err")" -eq 1
printf 'no video' >"$tmp/junk.avi"
"$watch" "$tmp/junk.avi" 2>/dev/null; check "an undecodable file exits 1" test $? -eq 1

out=$("$watch" --threshold 99 2>/dev/null)
check "a threshold of 99 % raises nothing" grep -q '"alarms": 0' <<<"$out"
printf '[设置]\n阈值=99\n' >"$tmp/settings.ini"
out=$("$watch" --ini "$tmp/settings.ini" 2>/dev/null)
check "the settings file is read" grep -q '"alarms": 0' <<<"$out"
out=$("$watch" --ini "$tmp/settings.ini" --threshold 8 2>/dev/null)
check "options override the settings file" grep -q '"alarms": 2' <<<"$out"

mkdir "$tmp/snaps"
out=$("$watch" --snapshots "$tmp/snaps" 2>/dev/null)
check "one snapshot per alarm" test "$(ls "$tmp/snaps" | grep -cE '^[0-9]{8}-[0-9]{6}-[0-9]{3}\.jpg$')" -eq 2
out=$("$watch" --snapshots "$tmp/missing" 2>"$tmp/err"); rc=$?
check "a snapshot that cannot be written warns" grep -q 'warning: snapshot not written' "$tmp/err"
check "and the analysis goes on" grep -q '"alarms": 2' <<<"$out"
out=$("$watch" --plot "$tmp/plot.png" 2>/dev/null); rc=$?
check "a plot is drawn" test $rc -eq 0
check "as a PNG picture" grep -q '^PNG image data, 1200 x 520' <<<"$(file -b "$tmp/plot.png")"
check "and the events are printed as without it" test "$out" = "$again"
"$watch" --plot "$tmp/plot.SVG" >/dev/null 2>&1; rc=$?
check "an SVG plot is drawn" test $rc -eq 0
check "as an SVG file" grep -q '<svg' "$tmp/plot.SVG"
"$watch" --plot "$tmp/plot.gif" 2>/dev/null; check "another picture format is a bad option" test $? -eq 2
"$watch" --plot "$tmp/missing/plot.png" >/dev/null 2>"$tmp/err"; rc=$?
check "a plot that cannot be written exits 1" test $rc -eq 1
check "and says so" grep -q 'cannot write the plot' "$tmp/err"
exit $fail
