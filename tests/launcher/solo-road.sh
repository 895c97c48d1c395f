#!/bin/sh
# The solo road in the real window (see solo_road_drive.cpp). Runs under
# with-display, which gives it an X server and a D-Bus session; here a
# keyring daemon joins that session, so that the key sealing the save
# outlives the first start and the second start can read the character.
# Arguments: the program, the screenshot tool, the window tool, the driver,
# the screenshot folder, and "quests" for the quest pictures alone,
# "forge" for the holy forge's, "arena" for the Arena Master's match,
# "market" for the Auction House's, "reset" for a trainer's skill reset
# offer, "craft" for a sword forged on the holy forge's Craft tab, "bots"
# for the bots and the auto-hunt or "temper" for a tempering at Hrolf
# Vyrehand's and at the holy forge's crucible and a Block rite's chip.
set -u
prog="$1"
shot="$2"
window="$3"
drive="$4"
shots="$5"
mkdir -p "$shots"

# Home, settings and keyring files of this run only (run-test gives a fresh
# home; outside it, the caller's HOME must already be a scratch folder).
mkdir -p "$HOME/.local/share/keyrings" "${XDG_CONFIG_HOME:-$HOME/.config}"
command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "solo-road: no gnome-keyring-daemon" >&2; exit 1; }
# --unlock reads a password from its input and makes the login keyring with
# it; --daemonize leaves the daemon serving the Secret Service on this bus.
eval "$(printf 'solo-road\n' | gnome-keyring-daemon --unlock --daemonize --components=secrets)"
export GNOME_KEYRING_CONTROL
keyring_pid="${GNOME_KEYRING_PID:-}"

# The daemon is the keyring here, not the in-memory one run-test picks for
# other tests: the key must outlive the first start.
unset VORTHUNE_SECURE_STORAGE
VORTHUNE_BUNDLE="$(dirname "$prog")" "$drive" "$prog" "$shot" "$window" "$shots" ${6:+"$6"}
rc=$?
[ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null
exit $rc
