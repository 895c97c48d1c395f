#!/bin/sh
# The reach check on a scratch program: a game archive of two rules, one
# called by the program's root and one by nothing. The check passes with the
# unreached one allowed; fails when a rule loses its last caller; fails on a
# line whose function is reached again; fails on a line without its reason.
# Usage: check-reach-rules.sh <check-reach>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-reach.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
cxx=${CXX:-c++}
ld_flags=
if command -v ld.lld >/dev/null 2>&1; then ld_flags=-fuse-ld=lld; fi

cat >"$scratch/rules.cpp" <<'EOF'
namespace vorthune {
int heal(int hp) { return hp + 5; }
int poison(int hp) { return hp - 3; }
int unusedAid(int hp) { return hp * 2; }
}  // namespace vorthune
EOF
cat >"$scratch/main.cpp" <<'EOF'
namespace vorthune { int heal(int); int poison(int); }
int main(int argc, char**) {
  int hp = vorthune::heal(argc);
#ifndef POISON_LOSES_ITS_CALLER
  hp = vorthune::poison(hp);
#endif
  return hp > 100;
}
EOF

# Builds the program (with the extra flag, if any) and runs the check on it.
build_and_check() {
  allow="$1"; shift
  rm -rf "$scratch/b" && mkdir -p "$scratch/b/sim.dir"
  $cxx -O1 -fPIC -ffunction-sections -fdata-sections -c "$scratch/rules.cpp" -o "$scratch/b/sim.dir/rules.o" &&
    ar qc "$scratch/b/libsim.a" "$scratch/b/sim.dir/rules.o" &&
    $cxx -O1 "$@" -c "$scratch/main.cpp" -o "$scratch/b/main.o" &&
    $cxx $ld_flags -Wl,--gc-sections -Wl,--print-gc-sections "$scratch/b/main.o" "$scratch/b/libsim.a" \
      -o "$scratch/b/program" >"$scratch/b/program.gc" 2>&1 || { echo "the scratch program did not build"; exit 1; }
  "$check" "$allow" "$scratch/b/program.gc" "$scratch/b/program" >"$scratch/out" 2>&1
  echo $? >"$scratch/rc"
}

. "$(dirname "$0")/rules-expect.sh"

printf '%s\n' '# the scratch allowlist' 'sim  vorthune::unusedAid(int)  # a debugging aid kept for the operator' \
  >"$scratch/allow"
build_and_check "$scratch/allow"
expect pass "every unreached function allowed" ""

build_and_check "$scratch/allow" -DPOISON_LOSES_ITS_CALLER
expect fail "a rule that lost its last caller" "not on the allowlist: sim  vorthune::poison(int)"

printf '%s\n' 'sim  vorthune::unusedAid(int)  # an aid' 'sim  vorthune::heal(int)  # once unreached' \
  >"$scratch/stale"
build_and_check "$scratch/stale"
expect fail "a line whose function is reached again" "reached or gone now (remove its line): sim  vorthune::heal(int)"

printf '%s\n' 'sim  vorthune::unusedAid(int)' >"$scratch/bare"
build_and_check "$scratch/bare"
expect fail "a line without its reason" "a line is '<folder>  <function>  # <reason>'"

exit $status
