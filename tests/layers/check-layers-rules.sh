#!/bin/sh
# The layer check on scratch trees: each one-way rule fires on an include that
# crosses it and names the offending line, and leaves the allowed direction
# alone. Usage: check-layers-rules.sh <check-layers>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0

# A tree holding one file with one include; prints what the check said.
run() {
  dir="$1"; include="$2"
  tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/game/$dir"
  printf '#include "%s"\n' "$include" >"$tree/game/$dir/probe.cpp"
  "$check" "$tree" >"$scratch/out" 2>&1
  echo $? >"$scratch/rc"
}

# from folder | include | 1 when the check must refuse it (the client's
# rooms: an include of a room placed later in the room order)
while IFS='|' read -r dir include refused; do
  [ -n "$dir" ] || continue
  run "$dir" "$include"
  rc=$(cat "$scratch/rc")
  if [ "$refused" = 1 ]; then
    if [ "$rc" -eq 0 ] || ! grep -q "game/$dir/probe.cpp:1:.*$include" "$scratch/out"; then
      echo "not refused: game/$dir including $include (exit $rc):"; cat "$scratch/out"; status=1
    fi
  elif [ "$rc" -ne 0 ]; then
    echo "refused: game/$dir including $include:"; cat "$scratch/out"; status=1
  fi
done <<'CASES'
assets|components/catalogs/item_import.h|1
assets|components/ui/item_icons.h|1
legal|audio/game_sfx.h|1
save|net/account/account_records.h|1
save|net/actor_lock_table.h|1
sim|components/ui/item_icons.h|1
assets|imports/gear_sheet_cells.h|0
assets|platform/gfx/image.h|0
legal|net/web_address.h|0
save|platform/net/socket.h|0
save|sim/protocol/event_records.h|0
components|assets/tile_set.h|0
components|audio/game_sfx.h|0
net|save/server_character_summary.h|0
components/game/world|components/ui/chat/chat_state.h|1
components/game/scheduler|components/game/items/item.h|1
utils|components/ui/hud_widgets.h|1
components/ui/chat|components/game/world/solo_world.h|0
components/ui/ingame|components/ui/chat/chat_state.h|0
components/game/items|components/game/scheduler/world_states.h|0
CASES

# An installer only a test calls is refused, naming it; a call from the game
# (or a line in the seam list) lets it pass.
tree="$scratch/installer"
mkdir -p "$tree/game/sim" "$tree/tests" "$tree/tools"
printf 'void installProbeHooks();\n' >"$tree/game/sim/probe.h"
printf 'void installProbeHooks() {}\n' >"$tree/game/sim/probe.cpp"
printf 'void t() { installProbeHooks(); }\n' >"$tree/tests/probe_test.cpp"
if "$check" "$tree" >"$scratch/out" 2>&1 || ! grep -q 'installProbeHooks: only tests call it' "$scratch/out"; then
  echo "not refused: an installer only a test calls:"; cat "$scratch/out"; status=1
fi
printf 'installProbeHooks a seam the tests pin\n' >"$tree/tools/installer-seams.txt"
if ! "$check" "$tree" >"$scratch/out" 2>&1; then
  echo "refused: an installer the seam list names:"; cat "$scratch/out"; status=1
fi
rm "$tree/tools/installer-seams.txt"
printf 'void compose() { installProbeHooks(); }\n' >"$tree/game/sim/compose.cpp"
if ! "$check" "$tree" >"$scratch/out" 2>&1; then
  echo "refused: an installer the game calls:"; cat "$scratch/out"; status=1
fi

# A folder of game/ that game/README.md does not name is refused, naming it;
# once the README names it, the tree passes.
tree="$scratch/folders"
mkdir -p "$tree/game/sim/bots"
printf '| `sim/` | the rules |\n' >"$tree/game/README.md"
if "$check" "$tree" >"$scratch/out" 2>&1 || ! grep -q 'game/sim/bots/: not named in game/README.md' "$scratch/out"; then
  echo "not refused: a folder game/README.md does not name:"; cat "$scratch/out"; status=1
fi
printf '| `sim/bots/` | the bots |\n' >>"$tree/game/README.md"
if ! "$check" "$tree" >"$scratch/out" 2>&1; then
  echo "refused: a folder game/README.md names:"; cat "$scratch/out"; status=1
fi

# Two folders that include each other both ways fail until game/README.md
# records the pair; the listing names both.
tree="$scratch/pairs"
mkdir -p "$tree/game/sim/alpha" "$tree/game/sim/beta"
printf '#include "sim/beta/b.h"\n' >"$tree/game/sim/alpha/a.h"
printf '#include "sim/alpha/a.h"\n' >"$tree/game/sim/beta/b.cpp"
printf '| `sim/` | the rules |\n| `sim/alpha/` | a |\n| `sim/beta/` | b |\n' >"$tree/game/README.md"
if "$check" "$tree" >"$scratch/out" 2>&1 ||
   ! grep -q 'game/sim/alpha and game/sim/beta include each other both ways' "$scratch/out" ||
   ! grep -q '^both ways (sim): sim/alpha (1 includes of sim/beta) and sim/beta (1 of sim/alpha)' "$scratch/out"; then
  echo "not refused: an unrecorded both-way pair:"; cat "$scratch/out"; status=1
fi
printf '\n## Both-way folder pairs\n\n| folder | folder | why |\n|---|---|---|\n| `sim/alpha` | `sim/beta` | a probe |\n' \
  >>"$tree/game/README.md"
if ! "$check" "$tree" >"$scratch/out" 2>&1; then
  echo "refused: a recorded both-way pair:"; cat "$scratch/out"; status=1
fi

[ $status -eq 0 ] && echo "every layer rule fires"
exit $status
