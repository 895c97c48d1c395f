#!/bin/sh
# The port-record check on a scratch tree: a header with a port record (its
# members typed std::function directly, through an alias, with a default, in
# a nested record) and a value carrying a callback; no member of a function
# body, a parameter or a function returning std::function counts. The check
# passes when every member is walked or its record listed; fails on a member
# no walk names, on a list line whose record is walked now or gone, on a line
# without its reason and on a way's missing file.
# Usage: check-port-records-rules.sh <check-port-records>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-port-records.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
mkdir -p "$scratch/game/ui"
cat >"$scratch/game/ui/ports.h" <<'EOF'
#pragma once
#include <functional>
namespace vorthune {
using Tap = std::function<void()>;
enum class Side { left, right };
struct Hooks {
  std::function<int(const std::vector<int>&)> count;
  Tap onOpen;
  std::function<void()> onClose = [] {};
  std::function<bool()> ready{};
  std::function<void()> make() const { return [] {}; }
  void run(std::function<void()> f) { std::function<void()> local = f; }
};
class Panel {
 public:
  struct Ports {
    std::function<void(int)> pick;
  };
  Ports ports;
 private:
  std::function<void()> _done;
};
// A value: a button's look with what its tap does.
struct ButtonSpec {
  std::string label;
  Tap onTap;
};
}  // namespace vorthune
EOF
cp "$check" "$scratch/check"
cp "$(dirname "$check")/check-function-length" "$scratch/check-function-length"

run() {
  "$scratch/check" "$scratch" "$scratch/list" "$@" >"$scratch/out" 2>&1
  echo $? >"$scratch/rc"
}

. "$(dirname "$0")/rules-expect.sh"

"$scratch/check" --list "$scratch" | sed "s/ .*//" | LC_ALL=C sort >"$scratch/found"
printf '%s\n' vorthune::ButtonSpec::onTap vorthune::Hooks::count vorthune::Hooks::onClose vorthune::Hooks::onOpen \
  vorthune::Hooks::ready vorthune::Panel::Ports::pick vorthune::Panel::_done | LC_ALL=C sort >"$scratch/want"
if ! diff "$scratch/want" "$scratch/found" >/dev/null; then
  echo "the members found are not the record members of the header:"; diff "$scratch/want" "$scratch/found"; status=1
fi

printf '%s\n' vorthune::Hooks::count vorthune::Hooks::onClose vorthune::Hooks::ready >"$scratch/solo.txt"
printf '%s\n' vorthune::Hooks::onOpen vorthune::Panel::Ports::pick >"$scratch/online.txt"
printf '%s\n' '# scratch' 'vorthune::ButtonSpec  # a value: a button carries its tap' \
  'vorthune::Panel::_done  # given at construction, called once' >"$scratch/list"
run "$scratch/solo.txt" "$scratch/online.txt"
expect pass "every member walked by one way or listed" ""

printf '%s\n' vorthune::Panel::Ports::pick >"$scratch/online.txt"
run "$scratch/solo.txt" "$scratch/online.txt"
expect fail "a member typed by an alias that no way walks" "vorthune::Hooks::onOpen is a port no wiring test walks"
printf '%s\n' vorthune::Hooks::onOpen vorthune::Panel::Ports::pick >"$scratch/online.txt"

printf '%s\n' 'vorthune::ButtonSpec  # a value' 'vorthune::Panel::_done  # given at construction' \
  'vorthune::Hooks  # once unwalked' >"$scratch/list"
run "$scratch/solo.txt" "$scratch/online.txt"
expect fail "a line whose record is walked now" "vorthune::Hooks is walked now"

printf '%s\n' 'vorthune::ButtonSpec  # a value' 'vorthune::Panel::_done  # given at construction' \
  'vorthune::Gone  # removed since' >"$scratch/list"
run "$scratch/solo.txt" "$scratch/online.txt"
expect fail "a line whose record is gone" "vorthune::Gone has no std::function member"

printf '%s\n' 'vorthune::ButtonSpec' 'vorthune::Panel::_done  # given at construction' >"$scratch/list"
run "$scratch/solo.txt" "$scratch/online.txt"
expect fail "a line without its reason" "want"

printf '%s\n' 'vorthune::ButtonSpec  # a value' 'vorthune::Panel::_done  # given at construction' >"$scratch/list"
run "$scratch/solo.txt" "$scratch/missing.txt"
expect fail "a way that wrote no file" "missing.txt: missing"

exit $status
