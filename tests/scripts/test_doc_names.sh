#!/usr/bin/env bash
# Every command and program that README.md and docs/ name exists:
#  - each "lks-calc CMD" (and "lks-calc geodata SUB") is accepted by the built
#    lks-calc ("CMD --help" exits 0), and every command lks-calc lists has its
#    row in the command table of docs/lks-calc.md;
#  - each program named (lks-*, bench_*, build/.../NAME) has a row in
#    doc_programs.txt, and each row of a built kind is built;
#  - each scripts/... path named and each link between the documents exists;
#  - the land-cover tables of docs/geodata.md are what
#    "lks-calc geodata landcover --list-schemes" prints.
#   test_doc_names.sh SOURCE_DIR BUILD_DIR LKS_CALC [--no-bench]
set -uo pipefail
src="$1"
build="$2"
calc="$3"
with_bench=1
[ "${4:-}" = "--no-bench" ] && with_bench=0

docs=("$src/README.md" "$src"/docs/*.md "$src"/docs/*.html)
table="$src/tests/scripts/doc_programs.txt"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- lks-calc commands -------------------------------------------------------
"$calc" --help >/dev/null || fail "lks-calc --help exits $?"
while read -r _ cmd sub; do
  if [ "$cmd" = geodata ] && [ -n "$sub" ]; then
    "$calc" geodata "$sub" --help >/dev/null 2>&1 || fail "the documents name 'lks-calc geodata $sub', which lks-calc does not accept"
  else
    "$calc" "$cmd" --help >/dev/null 2>&1 || fail "the documents name 'lks-calc $cmd', which lks-calc does not accept"
  fi
done < <(grep -ohE 'lks-calc( +[a-z][a-z0-9-]*){1,2}' "${docs[@]}" | sort -u)

# Each command of "lks-calc --help" has a row in the table of docs/lks-calc.md.
while read -r cmd; do
  grep -qE "^\| .*\`$cmd\`" "$src/docs/lks-calc.md" || fail "lks-calc $cmd has no row in docs/lks-calc.md"
done < <("$calc" --help | sed -n '/^Commands:/,/^$/p' | awk 'NF > 1 {print $1}')

# --- programs ----------------------------------------------------------------
declare -A kind path
while read -r name k p; do
  case "$name" in '' | '#'*) continue ;; esac
  kind[$name]="$k"
  path[$name]="${p:-}"
done <"$table"

built() {
  [ -n "$(find "$build" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -name "$1" -print -quit)" ]
}

named=$( {
  grep -ohE '\b(lks-[a-z]+(-[a-z]+)*|bench_[a-z0-9_]+)\b' "${docs[@]}"
  grep -ohE '\bbuild/(src|bench|tools)/[A-Za-z0-9_-]+' "${docs[@]}" | sed 's#.*/##'
} | sort -u)
for name in $named; do
  [ -n "${kind[$name]:-}" ] || fail "the documents name '$name', which has no row in doc_programs.txt"
done

for name in "${!kind[@]}"; do
  case "${kind[$name]}" in
    target) built "$name" || fail "$name is not built" ;;
    bench) [ $with_bench = 0 ] || built "$name" || fail "$name is not built" ;;
    script) [ -x "$src/${path[$name]}" ] || fail "$name: ${path[$name]} is not an executable file" ;;
    expected) built "$name" || echo "note: $name is not built yet" ;;
    other) ;;
    *) fail "doc_programs.txt: $name has the unknown kind '${kind[$name]}'" ;;
  esac
done

# --- scripts -----------------------------------------------------------------
for p in $(grep -ohE '\b(tests/)?scripts/[a-z][a-z_-]*(\.[a-z]+)?' "${docs[@]}" | sort -u); do
  case "$p" in
    tests/*) [ -f "$src/$p" ] || fail "the documents name $p, which does not exist" ;;
    *) [ -x "$src/$p" ] || fail "the documents name $p, which is not an executable script" ;;
  esac
done

# --- links between the documents ---------------------------------------------------
for doc in "$src/README.md" "$src"/docs/*.md; do
  for target in $(grep -oE '\]\([^)#]+' "$doc" | sed 's/^](//' | grep -vE '^[a-z]+:'); do
    [ -e "$(dirname "$doc")/$target" ] || fail "${doc#"$src"/} links to $target, which does not exist"
  done
done

# --- land-cover schemes --------------------------------------------------------
# Both as "scheme|code|source class|LKS class|LKS name", one mapping a line.
doc_rows=$(awk -F'|' '
  /^`--scheme [a-z0-9-]+`:/ { s = $0; sub(/^`--scheme /, "", s); sub(/`.*/, "", s); next }
  s != "" && /^\| [0-9]+ \|/ {
    code = $2; cls = $3; lks = $4
    gsub(/^ +| +$/, "", code); gsub(/^ +| +$/, "", cls); gsub(/^ +| +$/, "", lks)
    n = lks; sub(/ .*/, "", n); name = lks; sub(/^[0-9]+ "/, "", name); sub(/"$/, "", name)
    print s "|" code "|" cls "|" n "|" name
  }' "$src/docs/geodata.md")
cli_rows=$("$calc" geodata landcover --list-schemes | awk '
  /^[a-z0-9-]+: / { s = $1; sub(/:$/, "", s); next }
  /^  [0-9]+ / {
    line = $0; sub(/^  /, "", line)
    code = line; sub(/ .*/, "", code); rest = substr(line, length(code) + 2)
    arrow = index(rest, " -> "); cls = substr(rest, 1, arrow - 1); lks = substr(rest, arrow + 4)
    n = lks; sub(/ .*/, "", n); name = substr(lks, length(n) + 2)
    print s "|" code "|" cls "|" n "|" name
  }')
if [ -z "$cli_rows" ]; then
  fail "lks-calc geodata landcover --list-schemes printed no mapping"
elif [ "$doc_rows" != "$cli_rows" ]; then
  fail "the land-cover tables of docs/geodata.md differ from --list-schemes:"
  diff <(echo "$doc_rows") <(echo "$cli_rows") >&2
fi

[ $failures = 0 ] || exit 1
echo "doc names: all present"
