#!/usr/bin/env bash
# lks-launch: creates the working folder with ID/ and the guide, starts the
# program there, passes existing files as absolute paths.
set -euo pipefail
src="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/guide/manual" "$t/caller"
echo "<html>guide</html>" > "$t/guide/manual.html"
echo png > "$t/guide/manual/window.png"
printf 'fake\r\n' > "$t/caller/LINK.dat"
cat > "$t/fake-lks" <<'EOS'
#!/usr/bin/env bash
pwd > started.txt
printf '%s\n' "$@" >> started.txt
EOS
chmod +x "$t/fake-lks"
cd "$t/caller"
LKS_HOME="$t/home dir" LKS_BIN="$t/fake-lks" LKS_GUIDE_DIR="$t/guide" "$src/scripts/lks-launch" LINK.dat --flag
home="$t/home dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -d "$home/ID" ] || fail "no ID/"
cmp -s "$home/manual.html" "$t/guide/manual.html" || fail "guide not copied"
[ -f "$home/manual/window.png" ] || fail "guide pictures not copied"
[ "$(sed -n 1p "$home/started.txt")" = "$home" ] || fail "not started in the working folder"
[ "$(sed -n 2p "$home/started.txt")" = "$t/caller/LINK.dat" ] || fail "file argument not absolute"
[ "$(sed -n 3p "$home/started.txt")" = "--flag" ] || fail "other argument changed"
# A second start keeps the user's files.
echo "mine" > "$home/ID/a.dat"
LKS_HOME="$home" LKS_BIN="$t/fake-lks" LKS_GUIDE_DIR="$t/guide" "$src/scripts/lks-launch"
[ "$(cat "$home/ID/a.dat")" = "mine" ] || fail "user file touched"
echo ok
