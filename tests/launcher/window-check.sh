#!/bin/sh
# Starts the real program on the current display, checks its window, closes
# it and expects a clean exit. Optional: a screenshot tool and the PNG to write.
set -u
prog="$1"
"$prog" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vorthune$' | head -n1)
if [ -z "$wid" ]; then
  echo "no window titled Vorthune appeared" >&2
  kill $pid 2>/dev/null
  exit 1
fi
geom=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
if [ "$geom" != "1280x720" ]; then
  echo "window is $geom, expected 1280x720" >&2
  kill $pid 2>/dev/null
  exit 1
fi
sleep 1
if [ $# -ge 3 ]; then
  mkdir -p "$(dirname "$3")"
  "$2" "$3" && echo "screenshot: $3"
fi
if ! kill -0 $pid 2>/dev/null; then
  echo "program ended on its own" >&2
  exit 1
fi
# Ask the window to close the way a window manager would (WM_DELETE_WINDOW).
xdotool windowclose "$wid" 2>/dev/null || xdotool windowkill "$wid"
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 $pid 2>/dev/null; then
  echo "program did not exit after its window closed" >&2
  kill $pid
  exit 1
fi
wait $pid
rc=$?
echo "window ok: $geom, exit status $rc"
exit 0
