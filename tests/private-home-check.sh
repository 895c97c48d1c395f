#!/bin/sh
# Every test runs against settings, data and cache folders of its own: this
# checks that the test environment points each of them away from the user's
# own folders (whatever the build folder's place, even inside the home).
set -u
user_home=$(getent passwd "$(id -u)" | cut -d: -f6)
real() { (cd "$1" 2>/dev/null && pwd -P) || echo "$1"; }
status=0
check() {
  name="$1"; value="$2"; users="$3"
  if [ -z "$value" ]; then
    echo "$name is not set: a test would use $users" >&2; status=1; return
  fi
  if [ ! -d "$value" ]; then
    echo "$name=$value is not a folder" >&2; status=1; return
  fi
  if [ -n "$user_home" ] && [ "$(real "$value")" = "$(real "$users")" ]; then
    echo "$name=$value is the user's own $users" >&2; status=1
  fi
}
check HOME "${HOME:-}" "$user_home"
check XDG_CONFIG_HOME "${XDG_CONFIG_HOME:-}" "$user_home/.config"
check XDG_DATA_HOME "${XDG_DATA_HOME:-}" "$user_home/.local/share"
check XDG_CACHE_HOME "${XDG_CACHE_HOME:-}" "$user_home/.cache"
# The game's settings folder as the preferences store resolves it.
settings="${VORTHUNE_CONFIG_DIR:-${XDG_CONFIG_HOME:-${HOME:-}/.config}/vorthune}"
if [ -n "$user_home" ] && [ "$settings" = "$user_home/.config/vorthune" ]; then
  echo "the game's settings would be the user's own $settings" >&2; status=1
fi
[ $status -eq 0 ] && echo "private folders: HOME=$HOME, settings in $settings"
exit $status
