#!/usr/bin/env bash
# qelvane-watch end to end on the bundled demo clip: events, exit codes, snapshots; the
# door zone and its direction, and the light-switch guard on a clip of the scene with its lamp.
set -u
watch=$1
make_clip=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

out=$("$watch" 2>"$tmp/err"); rc=$?
check "demo clip runs" test $rc -eq 0
check "demo visitor raises an alarm" grep -qE '^\{"t": [0-9.]+, "event": "asAlter", "rate": [0-9.]+, "raw": [0-9.]+\}$' <<<"$out"
check "every event line gives the smoothed and the raw rate" \
  test "$(grep -c '"event": "as' <<<"$out")" -eq "$(grep -cE '"rate": [0-9.]+, "raw": [0-9.]+\}$' <<<"$out")"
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
# The door zone. The demo visitor walks in from the left and stands at 60 % of the width.
first_alarm() { grep -m1 asAlter | sed -E 's/.*"t": ([0-9.]+).*/\1/'; }
out=$("$watch" --zone 0,0.1,0.6,0.9 2>/dev/null); rc=$?
check "a zone where the visitor walks runs" test $rc -eq 0
check "and raises the two alarms" grep -q '"alarms": 2' <<<"$out"
check "sooner than the whole picture" awk -v z="$(first_alarm <<<"$out")" -v w="$(first_alarm <<<"$again")" \
  'BEGIN { exit !(z + 0 > 0 && z + 0 < w + 0) }'
out=$("$watch" --zone 0.9,0,0.1,1 2>/dev/null)
check "a zone the visitor never enters raises nothing" grep -q '"alarms": 0' <<<"$out"
for zone in abc 0.5,0.5,0.6,0.2 0.1,0.1,0,0.5 0.1,0.1,0.5 -0.1,0,0.5,0.5 0.1,0.1,0.5,0.5,0.1; do
  "$watch" --zone "$zone" >/dev/null 2>"$tmp/err"; rc=$?
  check "a malformed zone $zone is a bad option" test $rc -eq 2
  check "that says why" grep -q 'four fractions' "$tmp/err"
done
"$watch" --zone 0.51,0.51,0.01,0.01 >"$tmp/out" 2>"$tmp/err"; rc=$?
check "a zone between the sample points is a bad option" test $rc -eq 2
check "that says it is too small" grep -q 'too small' "$tmp/err"
check "and prints no events" test ! -s "$tmp/out"
printf '[设置]\n阈值=8\n[扩展]\n检测区域=0.9,0,0.1,1\n' >"$tmp/zone.ini"
out=$("$watch" --ini "$tmp/zone.ini" 2>/dev/null)
check "the settings file's zone is read" grep -q '"alarms": 0' <<<"$out"
out=$("$watch" --ini "$tmp/zone.ini" --zone 0,0,1,1 2>/dev/null)
check "--zone overrides the settings file's zone" grep -q '"alarms": 2' <<<"$out"
printf '[扩展]\n检测区域=0.9,0,0.2,1\n' >"$tmp/badzone.ini"
"$watch" --ini "$tmp/badzone.ini" >/dev/null 2>&1; check "a malformed zone in the settings file is refused" test $? -eq 2
"$watch" --zone 0,0.1,0.6,0.9 --plot "$tmp/zone.png" >/dev/null 2>&1; rc=$?
check "a plot with a zone is drawn" test $rc -eq 0 -a -s "$tmp/zone.png"

# The door's direction: both demo visits walk in to the right, and their alarms come before
# they turn back.
directions() { grep '"asAlter"' | sed -nE 's/.*"direction": "([a-z]+)".*/\1/p' | tr '\n' ' '; }
out=$("$watch" --zone 0,0.1,0.6,0.9 --entry-direction right 2>/dev/null)
check "coming in to the right, both visitors come in" test "$(directions <<<"$out")" = "in in "
out=$("$watch" --zone 0,0.1,0.6,0.9 --entry-direction left 2>/dev/null)
check "coming in to the left, both go out" test "$(directions <<<"$out")" = "out out "
out=$("$watch" --zone 0,0.1,0.6,0.9 --entry-direction up 2>/dev/null)
check "across the door's direction, neither is told" test "$(directions <<<"$out")" = "unknown unknown "
check "with the centre's move" grep -qE '"moveX": 0\.[0-9]{3}, "moveY": -?0\.[0-9]{3}\}$' <<<"$out"
out=$("$watch" --zone 0,0.1,0.6,0.9 2>/dev/null)
check "without a direction the lines say none" test -z "$(grep direction <<<"$out")"
printf '[扩展]\n检测区域=0,0.1,0.6,0.9\n进门方向=right\n' >"$tmp/door.ini"
out=$("$watch" --ini "$tmp/door.ini" 2>/dev/null)
check "the settings file's direction is read" test "$(directions <<<"$out")" = "in in "
"$watch" --entry-direction right >/dev/null 2>"$tmp/err"; rc=$?
check "a direction without a zone is a bad option" test $rc -eq 2
check "that asks for the zone" grep -q 'needs a zone' "$tmp/err"
# The window keeps its direction while its zone is cleared: not in effect, and no bad option.
printf '[扩展]\n检测区域=\n光线突变保护=0\n进门方向=right\n' >"$tmp/cleared.ini"
out=$("$watch" --ini "$tmp/cleared.ini" 2>"$tmp/err"); rc=$?
check "a settings file whose zone was cleared runs" test $rc -eq 0
check "with no direction told" test -z "$(grep direction <<<"$out")"
out=$("$watch" --ini "$tmp/cleared.ini" --zone 0,0.1,0.6,0.9 2>/dev/null)
check "a zone given to it brings the file's direction back" test "$(directions <<<"$out")" = "in in "
"$watch" --zone 0,0.1,0.6,0.9 --entry-direction sideways >/dev/null 2>&1
check "an unknown direction is a bad option" test $? -eq 2
"$watch" --zone 0,0.1,0.6,0.9 --entry-direction right --plot "$tmp/door.png" >/dev/null 2>&1
check "a plot with the directions is drawn" test $? -eq 0 -a -s "$tmp/door.png"

# The zone suggested by the change heat: ready for --zone and --threshold, greeting both
# visitors of the demo clip with them; with --plot a second picture of the heat.
out=$("$watch" --suggest-zone --plot "$tmp/suggest.png" 2>/dev/null); rc=$?
suggestion=$(grep '"suggestion"' <<<"$out")
check "a suggestion is printed on one JSON line" \
  grep -qE '^\{"suggestion": "ready", "zone": "[0-9.]+,[0-9.]+,[0-9.]+,[0-9.]+", "threshold": [0-9]+, ' <<<"$suggestion"
check "and the events are the same as without it" \
  test "$(grep -v '"suggestion"' <<<"$out")" = "$again"
zone=$(sed -E 's/.*"zone": "([^"]+)".*/\1/' <<<"$suggestion")
threshold=$(sed -E 's/.*"threshold": ([0-9]+).*/\1/' <<<"$suggestion")
out=$("$watch" --zone "$zone" --threshold "$threshold" 2>/dev/null)
check "the suggested zone and threshold greet both visitors ($zone, $threshold %)" grep -q '"alarms": 2' <<<"$out"
check "the heat is drawn beside the plot" grep -q '^PNG image data, 992 x ' <<<"$(file -b "$tmp/suggest-heat.png")"
check "next to the tuning picture" test $rc -eq 0 -a -s "$tmp/suggest.png"
gst-launch-1.0 -q videotestsrc num-buffers=90 pattern=solid-color ! video/x-raw,width=320,height=240,framerate=30/1 ! \
  videoconvert ! jpegenc ! avimux ! filesink location="$tmp/still.avi" 2>/dev/null
out=$("$watch" --suggest-zone "$tmp/still.avi" 2>"$tmp/err"); rc=$?
check "three still seconds are too little to suggest" \
  grep -qE '^\{"suggestion": "too little seen", "changes": 0, "changesNeeded": 3, ' <<<"$out"
check "which is no failure" test $rc -eq 0
check "and says so" grep -q 'no zone to suggest' "$tmp/err"

# The light-switch guard.
for guard in abc -1 101; do
  "$watch" --light-guard "$guard" >/dev/null 2>&1; check "a light guard of $guard is a bad option" test $? -eq 2
done
out=$("$watch" --light-guard 50 2>/dev/null)
check "a guard the visitor stays below changes no event" test "$(grep -v '"frames"' <<<"$out")" = "$(grep -v '"frames"' <<<"$again")"
check "and counts no light change" grep -q '"alarms": 2, "snapshots": 0, "lightChanges": 0}' <<<"$out"
# A guard of 30 % in a zone the visitor crosses: walking out reads 31 to 34 % a frame.
out=$("$watch" --zone 0,0.1,0.6,0.9 --light-guard 30 2>/dev/null)
check "a visitor walking out of a zone over the guard is one light change" \
  grep -q '"alarms": 2, "snapshots": 0, "lightChanges": 1}' <<<"$out"
check "over several guarded frames" test "$(grep -c '"event": "lightChange"' <<<"$out")" -gt 1
# Tight round the visitor: walking in fills half the zone while the alarm's trigger time runs.
out=$("$watch" --zone 0.2,0.3,0.2,0.5 --light-guard 30 2>/dev/null)
check "a visitor filling a tight zone during the trigger time is greeted, not taken for a light" \
  grep -q '"alarms": 2, "snapshots": 0, "lightChanges": 1}' <<<"$out"
if "$make_clip" --lamp "$tmp/lamp.avi" 2>/dev/null; then
  out=$("$watch" --no-learn "$tmp/lamp.avi" 2>/dev/null)
  check "without learning the lamp raises an alarm of its own" grep -q '"alarms": 3' <<<"$out"
  out=$("$watch" --no-learn --light-guard 50 --plot "$tmp/lamp.png" "$tmp/lamp.avi" 2>/dev/null); rc=$?
  check "with the guard it does not" grep -q '"alarms": 2, "snapshots": 0, "lightChanges": 2}' <<<"$out"
  check "switched on at 14 s and off at 17 s, each a marked frame with its own rate" \
    test "$(grep -cE '^\{"t": 1[47]\.0[0-9]{2}, "event": "lightChange", "raw": (9[0-9]|100)\.[0-9]\}$' <<<"$out")" -eq 2
  check "a plot with the guard is drawn" test $rc -eq 0 -a -s "$tmp/lamp.png"
  out=$("$watch" --no-learn --light-guard 50 --zone 0,0.1,0.6,0.9 "$tmp/lamp.avi" 2>/dev/null)
  check "with a zone the lamp is two light changes and the visitors two alarms" \
    grep -q '"alarms": 2, "snapshots": 0, "lightChanges": 2}' <<<"$out"
else
  check "the lamp's clip is recorded" false
fi

# The door clips: listed, each with a script; one recorded as long as its script says and
# watched with the script's zone, direction and threshold at the control's own times.
check "the door clips are listed with what they show" grep -qP '^overhead\t.+' <<<"$("$make_clip" --clips)"
script=$("$make_clip" --script overhead)
field() { awk -F'\t' -v k="$1" '$1 == k { print $2 }' <<<"$script"; }
check "a clip's script gives the zone, the direction and the threshold to watch it with" \
  test -n "$(field zone)" -a -n "$(field direction)" -a -n "$(field threshold)"
check "and each crossing with the passage it should give" \
  test "$(grep -P '^crossing\t' <<<"$script" | cut -f4 | tr '\n' ' ')" = "in out in out in out in out "
"$make_clip" --clip no-such-clip "$tmp/none.avi" 2>"$tmp/err"; rc=$?
check "a clip of no known name is refused" test $rc -eq 1 -a ! -e "$tmp/none.avi"
check "with its name" grep -q no-such-clip "$tmp/err"
check "the door scene has its script too" \
  test "$("$make_clip" --script door | grep -P '^crossing\t' | cut -f4 | tr '\n' ' ')" = "in in out out "
if "$make_clip" --clip overhead "$tmp/overhead.avi" 2>/dev/null; then
  out=$("$watch" "$tmp/overhead.avi" --zone "$(field zone)" --entry-direction "$(field direction)" \
    --threshold "$(field threshold)" --trigger-ms 1000 --hold-ms 1000 --lock-ms 1000 2>/dev/null)
  frames=$(awk -v s="$(field seconds)" 'BEGIN { printf "%d", s * 30 + 0.5 }')
  check "the clip is as long as its script" grep -q "\"frames\": $frames," <<<"$out"
  check "from above the door every walk in and out is told" \
    test "$(directions <<<"$out")" = "in out in out in out in out "
else
  check "a door clip is recorded" false
fi
exit $fail
