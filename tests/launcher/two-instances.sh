#!/bin/sh
# Two starts of the program on one session bus: both run, each with a window.
set -u
prog="$1"
"$prog" & a=$!
"$prog" & b=$!
n=0
i=0
# Generous: two sanitized programs starting on a busy two-core machine.
while [ $i -lt 1200 ]; do
  n=$(xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null | wc -l)
  [ "$n" -ge 2 ] && break
  sleep 0.1; i=$((i + 1))
done
alive=0
kill -0 $a 2>/dev/null && alive=$((alive + 1))
kill -0 $b 2>/dev/null && alive=$((alive + 1))
kill $a $b 2>/dev/null
wait 2>/dev/null
if [ "$n" -lt 2 ] || [ $alive -ne 2 ]; then
  echo "expected two running instances with two windows, saw $alive processes and $n windows" >&2
  exit 1
fi
echo "two instances ok"
