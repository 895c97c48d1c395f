#!/bin/sh
# Runs <per entry> GoogleTest shards of a test binary at once as one ctest
# entry: entry <index> of <entries> plays shards index*k .. index*k+k-1 of
# entries*k. For binaries whose cases mostly wait on child processes and
# sockets, so that a two-core run keeps its cores busy. Each shard's output
# is printed whole after all have ended; the entry fails when any shard does.
#   run-shards.sh <per entry> <index> <entries> <command> [args...]
set -u
[ $# -ge 4 ] || { echo "usage: run-shards.sh <per entry> <index> <entries> <command> [args...]" >&2; exit 2; }
k=$1 index=$2 entries=$3
shift 3
out=$(mktemp -d "${TMPDIR:-/tmp}/vorthune-shards.XXXXXX") || exit 1
pids=""
i=0
while [ "$i" -lt "$k" ]; do
  shard=$((index * k + i))
  GTEST_TOTAL_SHARDS=$((entries * k)) GTEST_SHARD_INDEX=$shard "$@" >"$out/$shard.log" 2>&1 &
  pids="$pids $!"
  i=$((i + 1))
done
rc=0
for pid in $pids; do
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || [ "$rc" -ne 0 ] || rc=$code
done
for log in "$out"/*.log; do
  echo "--- shard $(basename "$log" .log) of $((entries * k))"
  cat "$log"
done
rm -rf "$out"
exit "$rc"
