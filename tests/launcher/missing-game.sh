#!/bin/sh
# Without its game library the program says so and exits non-zero; it never crashes.
set -u
out=$(VORTHUNE_GAME_LIBRARY=/nonexistent/libgame.so timeout 30 "$1" 2>&1)
rc=$?
case "$out" in
  *"cannot load the game library /nonexistent/libgame.so"*) ;;
  *) echo "missing message, got: $out" >&2; exit 1 ;;
esac
if [ $rc -eq 0 ] || [ $rc -ge 124 ]; then
  echo "exit status $rc, expected a plain failure" >&2
  exit 1
fi
echo "missing game library reported, exit status $rc"
