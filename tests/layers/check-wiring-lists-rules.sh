#!/bin/sh
# The wiring lists' check on scratch lists and walks: passes when every line
# names a port its way walked (a "*" line: some way); fails on a line whose
# port only another way walks, on a "*" line no way walks, on a way no test
# runs, on a line without its reason and on a way that wrote no walk.
# Usage: check-wiring-lists-rules.sh <check-wiring-lists>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-wiring-lists.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
mkdir -p "$scratch/lists" "$scratch/walked"
printf '%s\n' Hud.clock Hud.onTap >"$scratch/walked/solo.paths.txt"
printf '%s\n' Shard.now >"$scratch/walked/online.paths.txt"

run() {
  "$check" "$scratch/lists" "$scratch/walked" "$@" >"$scratch/out" 2>&1
  echo $? >"$scratch/rc"
}
lists() {
  printf '%s\n' '# empty by design' "$1" >"$scratch/lists/empty-ports.txt"
  printf '%s\n' '# pending' "$2" >"$scratch/lists/wiring-pending.txt"
}

. "$(dirname "$0")/rules-expect.sh"

lists '* Shard.now optional: the wall clock' 'solo Hud.onTap not wired yet'
run solo online
expect pass "a star line some way walks and a way line its way walks" ""

lists '* Shard.gone optional: the wall clock' 'solo Hud.onTap not wired yet'
run solo online
expect fail "a star line no way walks" "Shard.gone: no walk reaches"

lists '* Shard.now optional' 'solo Shard.now walked online only'
run solo online
expect fail "a way line only another way walks" "wiring-pending.txt:2: solo Shard.now"

lists '* Shard.now optional' 'lan Hud.onTap a way no test runs'
run solo online
expect fail "a way no test runs" 'no way is named "lan"'

lists '* Shard.now' 'solo Hud.onTap not wired yet'
run solo online
expect fail "a line without its reason" "want"

lists '* Shard.now optional' 'solo Hud.onTap not wired yet'
run solo online coop-host
expect fail "a way that wrote no walk" "no walk written"

exit $status
