#!/usr/bin/env bash
# qelvane-watch --mqtt on the bundled demo clip, against a Mosquitto broker of the test's own
# on a free loopback port: availability, motion and the events of both visits in order,
# "offline" at the end; without a broker the run ends after its wait and says so; bad
# --mqtt values are bad options.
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
want="demo/available demo/C/motion demo/events demo/events demo/C/motion demo/events "
want+="demo/C/motion demo/events demo/events demo/C/motion demo/events demo/available "
check "available, motion and the events of both visits in order" test "$topics" = "$want"
check "online first, offline last" test "$(head -1 "$tmp/seen")$(tail -1 "$tmp/seen")" = "demo/available onlinedemo/available offline"
types=$(grep '^demo/events' "$tmp/seen" | grep -o '"type":"[a-z]*"' | tr '\n' ' ')
check "new, update, end per visit" test "$types" = '"type":"new" "type":"update" "type":"end" "type":"new" "type":"update" "type":"end" '
check "the camera is the clip" grep -q '"camera":"demo-visitor.avi"' "$tmp/seen"
check "the end has its time" grep -q '"end_time":[0-9]' "$tmp/seen"
check "stdout keeps its JSON lines" grep -q '"event": "asAlter"' "$tmp/out"

free=$(( port == 65000 ? 65001 : 65000 ))  # nobody listens there
"$watch" --mqtt "127.0.0.1:$free" >/dev/null 2>"$tmp/err"
rc=$?
check "no broker: the run still ends well" test $rc -eq 0
check "no broker: said on stderr" grep -q "not every event reached the MQTT broker" "$tmp/err"

"$watch" --mqtt "host:0" 2>/dev/null; check "port 0 is a bad option" test $? -eq 2
"$watch" --mqtt ":1883" 2>/dev/null; check "no host is a bad option" test $? -eq 2
exit $fail
