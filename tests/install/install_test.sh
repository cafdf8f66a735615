#!/usr/bin/env bash
# Installs the build into fresh folders and runs the README demo there:
# the full install (tools + emulator) must do the lot round trip with the
# installed emulator; the tools-only install must have no PortalLib, so a
# tool run there logs that the library cannot be loaded.
#   install_test.sh <build folder> <scratch folder>
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- full install: both components --------------------------------------------
full="$scratch/full"
cmake --install "$build" --prefix "$full" >/dev/null
bin="$full/bin"
for f in QKLOTR QKLOTW QKTOTIK QKPLDW QKINIMODEM QKPASS qkrun qkini portalemu libPortalLib.so; do
  [ -e "$bin/$f" ] || fail "$f is not installed in bin/"
done
[ "$(find "$bin" -maxdepth 1 -name 'QK*' -type f | wc -l)" -eq 64 ] || fail "not 64 tools in bin/"
[ -f "$full/share/doc/qktools/README.md" ] || fail "share/doc/qktools/README.md is missing"
for f in tools.md tools.txt qkrun.md qkini.md scripts.md behaviour.md emulator.md; do
  [ -f "$full/share/doc/qktools/docs/$f" ] || fail "share/doc/qktools/docs/$f is missing"
done

work="$scratch/work"
mkdir -p "$work" && cd "$work"
"$bin/portalemu" seed-demo >/dev/null
[ -f PARGAT.INI ] || fail "seed-demo wrote no PARGAT.INI"
"$bin/qkini" >/dev/null || fail "qkini finds fault with the demo's PARGAT.INI: $("$bin/qkini")"
"$bin/QKLOTR" S 1 0 4 >/dev/null
[ -s QKLOTR.ASC ] || fail "QKLOTR.ASC is empty"
sed -e 's/^S 01 /S 02 /' -e 's/BANANAS/BANANAS CANARY/' QKLOTR.ASC > SECTION2.ASC
grep -q 'BANANAS CANARY' SECTION2.ASC || fail "the demo lots changed: no BANANAS record"
"$bin/QKLOTW" S 2 0 4 SECTION2.ASC >/dev/null
"$bin/qkrun" QKLOTR S 2 0 4 CHECK.ASC >/dev/null 2>qkrun.err || fail "qkrun reported a failure: $(cat qkrun.err)"
cmp SECTION2.ASC CHECK.ASC || fail "round trip through section 2 changed the bytes"
[ ! -s ordenes.err ] || fail "the error log is not empty: $(cat ordenes.err)"
# The calls went to the installed emulator, in this folder's state.
"$bin/portalemu" journal | grep '^lotw 83 2 ' >/dev/null || fail "no lotw call in the installed emulator's journal"

# ---- the reference entry: printed, and nothing else done ------------------------
quiet="$scratch/describe"
mkdir -p "$quiet" && cd "$quiet"
QK_DESCRIBE=1 "$bin/QKLOTR" S 1 0 4 > entry.md
head -n 1 entry.md | grep -qx '## QKLOTR' || fail "QK_DESCRIBE=1 printed no entry"
[ "$(ls -A)" = "entry.md" ] || fail "QK_DESCRIBE=1 touched the folder: $(ls -A)"

# ---- from the .tar.gz packages: documentation and manual pages -------------------
# Both archives unpacked into one folder, as a user installs them.
cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$scratch/packages" >/dev/null ||
  fail "cpack could not make the .tar.gz packages"
tree="$scratch/unpacked"
mkdir -p "$tree"
for component in tools emulator; do
  archive=$(find "$scratch/packages" -maxdepth 1 -name "qktools-*-$component.tar.gz" | head -n 1)
  [ -n "$archive" ] || fail "no $component .tar.gz package"
  tar -xzf "$archive" -C "$tree"
done
bash "$(dirname "$0")/doc_links.sh" "$tree/share/doc/qktools" >/dev/null ||
  fail "links of the installed documentation lead nowhere (above)"
command -v man >/dev/null || fail "man is missing (Debian package man-db)"
# The usual MANPATH: none set, man derives it from PATH (bin/ -> share/man).
pages=(QKTOTIK:1:QKTOTIK qkrun:1:qkrun qkini:1:qkini portalemu:1:portalemu qktools:7:QKTOTIK)
# (Outputs are taken whole before they are searched: grep -q ending early
# must not fail the program writing to it.)
inman() { env -u MANPATH PATH="$tree/bin:$PATH" "$@"; }
for page in "${pages[@]}"; do
  IFS=: read -r name section expect <<<"$page"
  where=$(inman man -w "$section" "$name" 2>/dev/null) || fail "man $section $name: no manual entry in the installed tree"
  case $where in "$tree/share/man/man$section/"*) ;; *) fail "man $section $name found $where, not the installed page" ;; esac
  shown=$(inman env MANWIDTH=80 man --nh --nj -P cat "$section" "$name" 2>/dev/null) || fail "man $section $name failed"
  grep -q "$expect" <<<"$shown" || fail "man $section $name shows no \"$expect\""
done
# The page says what the tool's --help says: the ticket modes, in the same words.
shown=$(inman env MANWIDTH=200 man --nh --nj -P cat QKTOTIK 2>/dev/null | tr -s ' \n' ' ')
grep -q "2: makes the closing call alone" <<<"$shown" || fail "man QKTOTIK does not describe the ticket modes"
shown=$("$tree/bin/QKTOTIK" --help | tr -s ' \n' ' ')
grep -q "2: makes the closing call alone" <<<"$shown" || fail "QKTOTIK --help does not describe the ticket modes"
# Every tool has its page; portalemu's comes with the emulator alone.
[ "$(find "$tree/share/man/man1" -name 'QK*.1' | wc -l)" -eq 64 ] || fail "not 64 tool pages in share/man/man1"
listing=$(tar -tzf "$(find "$scratch/packages" -maxdepth 1 -name 'qktools-*-tools.tar.gz' | head -n 1)")
if grep -q 'portalemu\.1' <<<"$listing"; then fail "the tools package holds portalemu's page"; fi
grep -q 'share/man/man7/qktools\.7' <<<"$listing" || fail "the tools package lacks qktools(7)"

# ---- tools only: no emulator, no library ---------------------------------------
tools="$scratch/tools-only"
cmake --install "$build" --prefix "$tools" --component tools >/dev/null
[ -x "$tools/bin/QKLOTR" ] && [ -x "$tools/bin/qkrun" ] && [ -x "$tools/bin/qkini" ] ||
  fail "tools component lacks QKLOTR, qkrun or qkini"
[ ! -e "$tools/bin/libPortalLib.so" ] && [ ! -e "$tools/bin/portalemu" ] || fail "tools component holds the emulator"
bare="$scratch/bare"
mkdir -p "$bare" && cd "$bare"
status=0
"$tools/bin/qkrun" QKLOTR S 1 0 4 >/dev/null 2>qkrun.err || status=$?
[ "$status" -eq 1 ] || fail "qkrun status $status without a gateway library (expected 1)"
grep -q 'Error: 43|Unable load PORTALLIB.DLL' ordenes.err || fail "no 43 logged without a library: $(cat ordenes.err)"
grep -q "^qkrun: hint: PortalLib was looked for as $tools/bin/libPortalLib.so" qkrun.err ||
  fail "qkrun did not say where the library was looked for: $(cat qkrun.err)"
echo "install: full and tools-only installs behave"
