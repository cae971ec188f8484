#!/usr/bin/env bash
# When the X server goes away, the program must end by itself with a message saying so
# and a failure status, instead of hanging or claiming success.
set -u
program=$1
work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${program_pid:-}" ] && kill -9 "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to descriptor 5.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "setup: Xvfb did not start"; exit 2; }
export DISPLAY=":$(cat "$work/display")"

"$program" >"$work/output" 2>&1 &
program_pid=$!
if ! timeout 10 xdotool search --sync --name "Грядолет на декабрь 2011" >/dev/null; then
  echo "setup: the calendar window never appeared"; cat "$work/output"; exit 2
fi

kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "FAIL: the program still runs 10 s after its X server went away"; exit 1
fi
wait "$program_pid"; status=$?; program_pid=
echo "exit status $status; it said: $(grep -v XDG_RUNTIME_DIR "$work/output")"
[ "$status" -ne 0 ] || { echo "FAIL: it ended with status 0"; exit 1; }
grep -qi "X11 connection broke" "$work/output" || { echo "FAIL: it did not say that the X connection broke"; exit 1; }
echo "ok: the program ended with status $status and said why"
