#!/usr/bin/env bash
# qelvane-watch --mqtt on the bundled demo clip, against a Mosquitto broker of the test's own
# on a free loopback port: its own availability, motion and the events of both visits in
# order, stamped with the clip's times, "offline" at the end; without a broker the run ends
# after its wait and says so; bad --mqtt and --mqtt-prefix values are bad options.
set -u
watch=$1
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
fail=0
check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

# A broker on a free port: a port taken by someone else ends it at once, and another is tried.
for _ in 1 2 3 4 5; do
  port=$(( 20000 + RANDOM % 40000 ))
  printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$tmp/m.conf"
  mosquitto -c "$tmp/m.conf" >"$tmp/broker.log" 2>&1 &
  broker=$!
  for _ in $(seq 50); do
    mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -n 2>/dev/null && break
    kill -0 "$broker" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$broker" 2>/dev/null && break
done
pids+=("$broker")
mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -t 'demo/#' -F '%t %p' >"$tmp/seen" 2>/dev/null &
pids+=($!)
sleep 0.5

"$watch" --mqtt "127.0.0.1:$port" --mqtt-prefix demo >"$tmp/out" 2>"$tmp/err"
check "the run ends well" test $? -eq 0
sleep 0.5
topics=$(cut -d' ' -f1 "$tmp/seen" | sed 's/demo-visitor_avi/C/' | tr '\n' ' ')
# The motion as it is at the connection, then the two visits.
want="demo/qelvane-watch/available demo/C/motion demo/C/motion demo/events demo/events demo/C/motion demo/events "
want+="demo/C/motion demo/events demo/events demo/C/motion demo/events demo/qelvane-watch/available "
check "its own availability, motion and the events of both visits in order" test "$topics" = "$want"
check "online first, offline last" test "$(head -1 "$tmp/seen")$(tail -1 "$tmp/seen")" = \
  "demo/qelvane-watch/available onlinedemo/qelvane-watch/available offline"
check "the window's availability untouched" test "$(grep -c '^demo/available' "$tmp/seen")" -eq 0
types=$(grep '^demo/events' "$tmp/seen" | grep -o '"type":"[a-z]*"' | tr '\n' ' ')
check "new, update, end per visit" test "$types" = '"type":"new" "type":"update" "type":"end" "type":"new" "type":"update" "type":"end" '
check "the camera is the clip" grep -q '"camera":"demo-visitor.avi"' "$tmp/seen"
check "the end has its time" grep -q '"end_time":[0-9]' "$tmp/seen"
check "stdout keeps its JSON lines" grep -q '"event": "asAlter"' "$tmp/out"
# The clip's times, not the replay's: each alarm 1.5 s (the trigger time) after its change,
# the second visit 20 s after the first, as the clip shows them.
times=$(grep '^demo/events' "$tmp/seen" | grep '"type":"update"' |
  sed -E 's/.*"alarm_time":([0-9.]+).*"start_time":([0-9.]+).*/\1 \2/')
check "an alarm 1.5 s after its change" awk '{ d = $1 - $2; if (d < 1.45 || d > 1.65) bad = 1 } END { exit bad || NR != 2 }' <<<"$times"
check "the second visit 20 s after the first" awk 'NR == 1 { a = $2 } NR == 2 { d = $2 - a } END { exit !(d > 19 && d < 21) }' <<<"$times"

free=$(( port == 65000 ? 65001 : 65000 ))  # nobody listens there
"$watch" --mqtt "127.0.0.1:$free" >/dev/null 2>"$tmp/err"
rc=$?
check "no broker: the run still ends well" test $rc -eq 0
check "no broker: said on stderr" grep -q "not every event reached the MQTT broker" "$tmp/err"

"$watch" --mqtt "host:0" 2>/dev/null; check "port 0 is a bad option" test $? -eq 2
"$watch" --mqtt ":1883" 2>/dev/null; check "no host is a bad option" test $? -eq 2
for prefix in 'demo/+' '#' 'demo//x' ''; do
  "$watch" --mqtt "127.0.0.1:$port" --mqtt-prefix "$prefix" 2>/dev/null
  check "prefix '$prefix' is a bad option" test $? -eq 2
done
exit $fail
