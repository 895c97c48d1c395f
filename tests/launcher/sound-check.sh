#!/bin/sh
# The program's sound in the real window, through SDL's disk driver (what the
# card would play, written to a file in real time): not silent after a click
# on the welcome page, silent once its sound button mutes, heard again once
# it unmutes, and the choice kept in the settings.
# Arguments: the program, the window helper (tools/x11_window).
set -u
prog="$1"
helper="$2"
out="$(mktemp -d)"
raw="$out/sound.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw"

fail() {
  echo "$1" >&2
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  rm -rf "$out"
  exit 1
}
size() { stat -c %s "$raw" 2>/dev/null || echo 0; }
# The bytes other than zero the driver wrote over the next $1 seconds.
heard_over() {
  from=$(size)
  sleep "$1"
  to=$(size)
  [ "$to" -gt "$from" ] || { echo "none-written"; return; }
  tail -c +$((from + 1)) "$raw" | head -c $((to - from)) | tr -d '\000' | wc -c
}
# Waits (up to 30 s: a loaded machine may be slow to take the click) for a
# two-second stretch that is heard ("heard") or silent ("silent").
await() {
  until_t=$(( $(date +%s) + 30 ))
  while :; do
    n=$(heard_over 2)
    case "$1:$n" in
      heard:none-written | silent:none-written) ;;
      heard:0) ;;
      heard:*) return 0 ;;
      silent:0) return 0 ;;
    esac
    [ "$(date +%s)" -lt $until_t ] || return 1
  done
}

"$prog" 2>"$out/stderr" &
pid=$!
deadline=$(( $(date +%s) + 150 ))
wid=""
while [ -z "$wid" ] && [ "$(date +%s)" -lt $deadline ]; do
  kill -0 $pid 2>/dev/null || fail "program ended before its window appeared"
  wid=$(xdotool search --onlyvisible --name '^Vorthune$' 2>/dev/null | head -n1)
  [ -n "$wid" ] || sleep 0.2
done
[ -n "$wid" ] || fail "no window within 150 s"
until "$helper" painted "$wid" >/dev/null 2>&1; do
  [ "$(date +%s)" -lt $deadline ] || fail "the welcome page was not drawn within 150 s"
  sleep 0.5
done

# A click on the page's open ground: the pointer wakes the sound, the music plays.
xdotool mousemove --window "$wid" 640 650 click 1
await heard || fail "silent after a click on the welcome page (last: $n)"

# The sound button in the page's top right corner mutes.
xdotool mousemove --window "$wid" 1243 36 click 1
await silent || fail "not silent with the sound muted (last: $n bytes other than zero)"
grep -q '"audio_muted_v1":true' "${XDG_CONFIG_HOME:-$HOME/.config}/vorthune/preferences.json" ||
  fail "the mute was not kept in the settings"

# And once more: heard again.
xdotool mousemove --window "$wid" 1243 36 click 1
await heard || fail "still silent after the sound button unmuted (last: $n)"

"$helper" close "$wid" || fail "could not close the window"
i=0
while kill -0 $pid 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 $pid 2>/dev/null && fail "program did not exit within 20 s of its window closing"
wait $pid
rc=$?
rm -rf "$out"
[ $rc -eq 0 ] || { echo "program exited with status $rc" >&2; exit 1; }
echo "sound ok: heard after a click, silent muted, heard unmuted"
