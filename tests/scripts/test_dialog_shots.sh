#!/usr/bin/env bash
# lks-dialog-shots (the user guide's pictures): writes a picture of each
# dialog, and refuses to run without an output folder.
set -euo pipefail
exe="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
if QT_QPA_PLATFORM=offscreen "$exe" >/dev/null 2>&1; then
  echo "no usage error without an output folder" >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen "$exe" "$t/out" >/dev/null
for name in about obstacles free_space coordinates decibels settings; do
  [ -s "$t/out/$name.png" ] || { echo "missing $name.png" >&2; exit 1; }
done
