#!/bin/sh
# The function length check on a scratch tree: a function of 151 lines is
# refused by its file, line, name and length, one of 150 passes; a lambda
# counts with its function; long classes, namespaces and tables are not
# functions; braces in comments, strings and character literals do not
# move a function's end; a lambda outside any function counts on its own. Usage: check-function-length-rules.sh <check>
set -u
check="$1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-function-length.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
tree="$scratch/tree"
mkdir -p "$tree/game/room" "$tree/tests/room" "$tree/bench" "$tree/docs"

# n statement lines of a body
body() { i=0; while [ "$i" -lt "$1" ]; do echo "  x += $i;"; i=$((i + 1)); done; }

{
  # lines 1-151: refused; 152-301: at the limit
  echo 'int over(int x) {'; body 148; echo '  return x;'
  echo '}'
  echo 'int atLimit(int x) {'; body 147; echo '  return x;'
  echo '}'
  # line 302: a function of 40 lines around a lambda of 120: 162 lines
  echo 'void outer() {'
  body 20
  echo '  auto step = [&](int x) {'; body 118; echo '  };'
  body 20
  echo '}'
} >"$tree/game/room/probe.cpp"

{
  # Braces that are not code do not end a function (line 1, 151 lines).
  echo 'int hidden(int x) {'
  echo '  const char* a = "}";'
  echo "  char b = '}';"
  echo '  const char* d = R"x( } )x";'
  echo '  // }'
  echo '  /* } */'
  echo "  int c = 1'000; if (c) {"
  echo '  }'
  body 141; echo '  return x;'
  echo '}'
} >"$tree/tests/room/hidden.cpp"

{
  echo 'const int kTable[] = {'; body 200 | sed 's/x += \(.*\);/\1,/'; echo '};'
  # A long class of short members, and a long namespace of short functions.
  echo 'namespace deep {'
  echo 'class Wide {'
  echo ' public:'
  i=0; while [ $i -lt 60 ]; do echo "  int get$i() const {"; echo "    return $i;"; echo '  }'; i=$((i + 1)); done
  echo '};'
  echo '}  // namespace deep'
} >"$tree/tests/room/table.cpp"

{
  # A constructor with a defaulted brace argument and brace initializers:
  # counted from its signature (line 3); a test macro; a lambda constant.
  echo 'struct Opts {};'
  echo 'struct Widget {'
  echo '  Widget(int a, Opts o = {}) : a_{a},'
  echo '                               b_{1} {'
  body 148
  echo '  }'
  echo '  int a_, b_;'
  echo '};'
  echo 'TEST(Suite, Long) {'; body 150; echo '}'
  echo 'const int kBuilt = [] {'; body 150; echo '  return 1;'; echo '}();'
  # line 461: a table's lambda counts on its own (from line 462)
  echo 'const Row kRows[] = {'
  echo '    {"a", [](int x) {'; body 150; echo '     }},'
  echo '};'
} >"$tree/bench/probe_bench.cpp"

# Outside the C++ folders of the tree: not read.
{ echo 'int notCode() {'; body 200; echo '}'; } >"$tree/docs/sample.cpp"

out=$("$check" "$tree")
rc=$?
[ "$rc" -ne 0 ] || { echo "not refused (exit 0):"; echo "$out"; status=1; }
for want in "game/room/probe.cpp:1: over is 151 lines" \
            "game/room/probe.cpp:302: outer is 162 lines" \
            "bench/probe_bench.cpp:3: Widget is 151 lines" \
            "bench/probe_bench.cpp:156: TEST(Suite, Long) is 152 lines" \
            "bench/probe_bench.cpp:308: kBuilt (a lambda) is 153 lines" \
            "bench/probe_bench.cpp:462: a lambda is 152 lines" \
            "tests/room/hidden.cpp:1: hidden is 151 lines"; do
  echo "$out" | grep -qF "$want" || { echo "missing: $want"; status=1; }
done
for wrong in atLimit step kTable kRows Wide deep notCode; do
  if echo "$out" | grep -qw "$wrong"; then echo "refused $wrong:"; echo "$out"; status=1; fi
done
[ "$(echo "$out" | grep -c ' lines$')" -eq 7 ] || { echo "refused more or fewer than seven:"; echo "$out"; status=1; }

# Once cut, the tree passes.
rm "$tree/game/room/probe.cpp" "$tree/bench/probe_bench.cpp" "$tree/tests/room/hidden.cpp"
out=$("$check" "$tree") || { echo "refused a tree of short functions:"; echo "$out"; status=1; }
[ $status -eq 0 ] && echo "the function length check fires"
exit $status
