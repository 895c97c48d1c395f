#!/bin/sh
# The await check on a scratch tree: each shape g++ 12 builds wrongly is
# refused by its line, and an await in a statement of its own passes.
# Usage: check-coroutine-awaits-rules.sh <check-coroutine-awaits>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-awaits.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
mkdir -p "$scratch/game"
cat >"$scratch/game/probe.cpp" <<'CPP'
Future<void> f() {
  if (!co_await ask()) co_return;
  while (co_await more()) {}
  const bool a = ready && co_await ask();
  int b = c ? co_await one() : 2;
  // if (!co_await ask()) in a comment is fine
  const bool ok = co_await ask();
  if (ok) co_await send(flag ? "a" : "b");
  if (x && y) co_await tell();
}
CPP
out=$("$check" "$scratch")
rc=$?
[ "$rc" -ne 0 ] || { echo "not refused (exit 0)"; status=1; }
for want in "probe.cpp:2: co_await in the condition of if" "probe.cpp:3: co_await in the condition of while" \
            "probe.cpp:4: co_await in an operand" "probe.cpp:5: co_await in an operand"; do
  echo "$out" | grep -q "$want" || { echo "missing: $want"; status=1; }
done
for line in 6 7 8 9; do
  if echo "$out" | grep -q "probe.cpp:$line:"; then echo "refused line $line:"; echo "$out"; status=1; fi
done
exit $status
