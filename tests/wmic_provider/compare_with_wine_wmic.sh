#!/usr/bin/env bash
# Runs our wmic.exe and Wine's own wmic side by side for the eight queries of a run and fails
# unless their value lines are equal. Wine's wmic answers in UTF-16LE with a byte-order mark and
# pads its columns; ours answers in UTF-8 without padding.
#   compare_with_wine_wmic.sh <our wmic.exe>
set -euo pipefail

ours=$(realpath "$1")
# A folder of its own, so that "wine wmic" cannot pick up our wmic.exe from the current folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
while read -r class property; do
  if ! wine "$ours" "$class" get "$property" >ours.out 2>ours.err; then
    echo "FAIL $class $property: our wmic failed: $(cat ours.err)"
    failed=1
    continue
  fi
  # Wine 8 keeps its wmic as a builtin, with no file in system32: start it by name.
  wine wmic "$class" get "$property" </dev/null >theirs.raw 2>/dev/null || true
  iconv -f UTF-16 -t UTF-8 theirs.raw | tr -d '\r' | sed -e 's/[[:space:]]*$//' -e 's/^[[:space:]]*//' \
    | tail -n +2 | sed -e '${/^$/d}' >theirs.values
  tail -n +2 ours.out >ours.values
  if [ ! -s theirs.values ]; then
    echo "FAIL $class $property: Wine's wmic gave no values"
    failed=1
  elif ! cmp -s ours.values theirs.values; then
    echo "FAIL $class $property:"
    diff ours.values theirs.values || true
    failed=1
  else
    echo "ok   $class $property: $(paste -sd'|' ours.values)"
  fi
done <<'QUERIES'
computersystem model
computersystem name
computersystem manufacturer
computersystem systemtype
computersystem username
cpu name
diskdrive size
memorychip capacity
QUERIES
exit $failed
