# Shared by the checks' own tests: `expect pass|fail WHAT PATTERN` reads the
# exit code in $scratch/rc and the output in $scratch/out of the last run,
# and sets status=1 when the check answered otherwise.
expect() {
  want="$1"; what="$2"; pattern="$3"
  rc=$(cat "$scratch/rc")
  if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
    echo "failed, but should pass: $what"; cat "$scratch/out"; status=1
  elif [ "$want" = fail ] && { [ "$rc" -eq 0 ] || ! grep -q "$pattern" "$scratch/out"; }; then
    echo "passed or said the wrong thing, but should fail: $what (exit $rc)"; cat "$scratch/out"; status=1
  fi
}
