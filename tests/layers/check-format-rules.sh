#!/bin/sh
# The format check on a scratch repository: a changed line that clang-format
# would write otherwise fails it and is shown; a formatted change, and an
# old unformatted line nobody touched, pass. Usage: check-format-rules.sh
# <check-format> <.clang-format>
set -u
check="$1"
style="$2"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-format.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
repo="$scratch/repo"
mkdir -p "$repo"
cd "$repo" || exit 1
git init -q -b main .
git config user.email check@localhost
git config user.name check
cp "$style" .clang-format
# An old line past the column limit: the tree need not be reformatted at once.
printf 'int   old(int a)   {   return a;   }\nint kept() { return 1; }\n' >a.cpp
git add -A && git commit -q -m base
git checkout -q -b change

printf 'int   old(int a)   {   return a;   }\nint kept() { return 1; }\nint added() { return 2; }\n' >a.cpp
if ! FORMAT_BASE=main "$check" "$repo" >"$scratch/out" 2>&1; then
  echo "refused: a formatted change beside an old unformatted line:"; cat "$scratch/out"; status=1
fi
printf 'int   old(int a)   {   return a;   }\nint kept() { return 1; }\nint   added( )  {return 2;}\n' >a.cpp
if FORMAT_BASE=main "$check" "$repo" >"$scratch/out" 2>&1 || ! grep -q '^+int added() { return 2; }' "$scratch/out"; then
  echo "not refused: an unformatted changed line:"; cat "$scratch/out"; status=1
fi
# Committed on the branch, the base is found without FORMAT_BASE: the merge
# base with main.
git commit -q -am change
if "$check" "$repo" >"$scratch/out" 2>&1 || ! grep -q 'added' "$scratch/out"; then
  echo "not refused: an unformatted line committed on a branch:"; cat "$scratch/out"; status=1
fi
[ $status -eq 0 ] && echo "the format check fires"
exit $status
