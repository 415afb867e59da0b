#!/usr/bin/env bash
# A second start of the program ends at once with status 0 while the first runs on.
set -u
program=$1
export XDG_RUNTIME_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen
chmod 700 "$XDG_RUNTIME_DIR"
trap 'kill "$first" 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
"$program" >/dev/null 2>&1 &
first=$!
for _ in $(seq 100); do [ -e "$XDG_RUNTIME_DIR/Qelvane迎客器.lock" ] && break; sleep 0.1; done
[ -e "$XDG_RUNTIME_DIR/Qelvane迎客器.lock" ] || { echo "FAIL the first instance took no lock"; exit 1; }
start=$(date +%s%N)
timeout 20 "$program" >/dev/null 2>&1; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $rc -eq 0 ] || { echo "FAIL second start ended with $rc"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "FAIL the first instance did not keep running"; exit 1; }
echo "ok second start ended with 0 after $ms ms; the first runs on"
# After the first one is killed hard, its lock is stale and the next start runs.
kill -9 "$first"; wait "$first" 2>/dev/null
timeout 3 "$program" >/dev/null 2>&1; rc=$?
[ $rc -eq 124 ] || { echo "FAIL a start after a crash ended with $rc instead of running"; exit 1; }
echo "ok a start after a crash runs"
