#!/bin/sh
# Starts the real program on the current display and checks its window: the
# title and size, a first painted frame that shows the welcome page, and a
# clean exit (status 0) once the window is asked to close the way a window
# manager asks (WM_DELETE_WINDOW), or, with the fourth argument "ctrl-q",
# once the player presses Ctrl+Q in it.
# Arguments: the program, the screenshot tool, the PNG to write, how to close.
# The window helper (tools/x11_window) is built beside the screenshot tool.
set -u
prog="$1"
shot="$2"
png="$3"
how="${4:-close}"
helper="$(dirname "$shot")/x11_window"
# Generous: a sanitized build on a loaded two-core machine needs a while to
# load the game library and its bundle before the first frame (this, the
# server start and the 20 s exit wait stay inside the test's time limit).
start_deadline=${VORTHUNE_WINDOW_DEADLINE:-150}
mkdir -p "$(dirname "$png")"

"$prog" &
pid=$!
started=$(date +%s)
elapsed() { echo $(( $(date +%s) - started )); }
fail() {
  echo "$1" >&2
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  exit 1
}

wid=""
while [ -z "$wid" ] && [ "$(elapsed)" -lt "$start_deadline" ]; do
  kill -0 $pid 2>/dev/null || fail "program ended before its window appeared"
  wid=$(xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null | head -n1)
  [ -n "$wid" ] || sleep 0.2
done
[ -n "$wid" ] || fail "no window titled Vorthune appeared within ${start_deadline}s"

geom=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geom" = "1280x720" ] || fail "window is $geom, expected 1280x720"

# The first frame: poll what the screen shows until it is a drawn page.
painted=""
while [ "$(elapsed)" -lt "$start_deadline" ]; do
  kill -0 $pid 2>/dev/null || fail "program ended before its first frame"
  if seen=$("$helper" painted "$wid" 2>/dev/null); then
    painted="$seen"
    painted_at=$(elapsed)
    break
  fi
  sleep 0.5
done
if [ -z "$painted" ]; then
  "$helper" painted "$wid" "${png%.png}-unpainted.png" >/dev/null 2>&1
  fail "the window showed no drawn page within ${start_deadline}s (last: ${seen:-nothing}); see ${png%.png}-unpainted.png"
fi
"$shot" "$png" && echo "screenshot: $png"

kill -0 $pid 2>/dev/null || fail "program ended on its own"
if [ "$how" = "ctrl-q" ]; then
  # Keys go to the window that has the input focus.
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" || fail "could not focus the window"
  xdotool key --clearmodifiers ctrl+q || fail "could not press Ctrl+Q"
else
  "$helper" close "$wid" || fail "could not ask the window to close"
fi
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 $pid 2>/dev/null && fail "program did not exit within 20s of being asked to close ($how)"
wait $pid
rc=$?
[ $rc -eq 0 ] || { echo "program exited with status $rc after its window closed ($how)" >&2; exit 1; }
echo "window ok: $geom, first frame within ${painted_at}s ($painted), closed by $how, exit status 0"
