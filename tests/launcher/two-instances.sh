#!/bin/sh
# Two starts of the program on one session bus: both run, each with a window,
# and both end on SIGTERM once their first frames are drawn.
# Arguments: the program, the window helper (tools/x11_window).
set -u
prog="$1"
helper="$2"
# Generous: two sanitized programs starting on a busy two-core machine; with
# the 30 s exit wait this stays inside the test's time limit.
deadline=$(( $(date +%s) + 200 ))
"$prog" & a=$!
"$prog" & b=$!
n=0
while [ "$(date +%s)" -lt $deadline ]; do
  n=$(xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null | wc -l)
  [ "$n" -ge 2 ] && break
  sleep 0.1
done
# By its first frame each has opened its sound device and everything else a
# start opens, so the SIGTERM below meets a running game.
painted=0
if [ "$n" -ge 2 ]; then
  for wid in $(xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null); do
    until "$helper" painted "$wid" >/dev/null 2>&1 || [ "$(date +%s)" -ge $deadline ]; do sleep 0.5; done
    "$helper" painted "$wid" >/dev/null 2>&1 && painted=$((painted + 1))
  done
fi
alive=0
kill -0 $a 2>/dev/null && alive=$((alive + 1))
kill -0 $b 2>/dev/null && alive=$((alive + 1))
# SIGTERM ends each instance, whatever it is busy with: a desktop's logout
# or a service manager relies on it. Bounded, so a program that swallows the
# signal fails here instead of hanging the run.
kill $a $b 2>/dev/null
i=0
while { kill -0 $a 2>/dev/null || kill -0 $b 2>/dev/null; } && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
stuck=0
for p in $a $b; do
  if kill -0 $p 2>/dev/null; then stuck=$((stuck + 1)); kill -9 $p 2>/dev/null; fi
done
wait 2>/dev/null
if [ "$n" -lt 2 ] || [ $alive -ne 2 ] || [ $painted -lt 2 ]; then
  echo "expected two running instances with two drawn windows, saw $alive processes, $n windows, $painted drawn" >&2
  exit 1
fi
if [ $stuck -ne 0 ]; then
  echo "$stuck instance(s) still running 30 s after SIGTERM" >&2
  exit 1
fi
echo "two instances ok"
