#!/usr/bin/env bash
# installer/test-msi.sh BUILD NEW.msi OLD.msi
#
# The Windows installer under Wine, as an administrator would use it:
#  1. a silent per-machine install of OLD.msi (a lower version made from the
#     same source) with its default features: every file of the tools
#     component lands in Program Files\qktools, byte for byte, none of the
#     emulator's, and the bin folder is on the system PATH once;
#  2. NEW.msi over it with both features (ADDLOCAL=ALL): the older product
#     is gone, the newer one installed with the emulator's files too;
#     installing the older one again is refused;
#  3. a tool run from the installed folder, and one by name through the
#     system PATH, against the emulator installed with them: the data file
#     holds the record seeded with the installed portalemu.exe;
#  4. a silent uninstall leaves no file behind and takes the PATH entry out.
#
# Runs in the Wine prefix $WINEPREFIX; QK_WINE gives the words that start a
# Windows program (default "wine"). BUILD is the Windows build folder whose
# msi-stage/ holds what build-msi.sh installed for each version.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: installer/test-msi.sh BUILD NEW.msi OLD.msi" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
new=$2
old=$3
read -r -a wine_words <<<"${QK_WINE:-wine}"
w() { "${wine_words[@]}" "$@"; }
# Wine's drive Z: is the root of the Linux file system.
winpath() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }
fail() { echo "msi test: FAILED: $*" >&2; exit 1; }
ok() { echo "msi test: ok: $*"; }
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v k="$2" '$1 == k { print $2 }'; }

new_code=$(property "$new" ProductCode)
new_version=$(property "$new" ProductVersion)
old_code=$(property "$old" ProductCode)
old_version=$(property "$old" ProductVersion)
[ "$(property "$new" UpgradeCode)" = "$(property "$old" UpgradeCode)" ] || fail "the two packages differ in UpgradeCode"

program_files="$WINEPREFIX/drive_c/Program Files (x86)"  # 32-bit programs on 64-bit Windows
[ -d "$program_files" ] || program_files="$WINEPREFIX/drive_c/Program Files"
dir=$program_files/qktools
bin_entry="C:\\${program_files#"$WINEPREFIX/drive_c/"}\\qktools\\bin\\"
bin_entry=${bin_entry//\//\\}

# "ProductCode DisplayVersion" of every installed product named Scale tools.
installed() {
  w reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    awk '/^HKEY_/ { key = $0 }
         /^ +DisplayName +REG_SZ +Scale tools$/ { named[key] = 1 }
         /^ +DisplayVersion +REG_SZ/ { version[key] = $3 }
         END { for (k in named) { n = split(k, part, "\\"); print part[n], version[k] } }' | sort
}
# How often the system PATH holds the bin folder.
path_entries() {
  w reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p' | tr ';' '\n' | grep -cxF "$bin_entry" || true
}
# same_files VERSION COMPONENT...: every file that the build installs for
# the components, compared with the installed copy; prints how many.
same_files() {
  local stage=$build/msi-stage/$1 count=0 f rel c
  shift
  for c in "$@"; do
    while IFS= read -r -d '' f; do
      rel=${f#"$stage/$c/"}
      cmp -s "$f" "$dir/$rel" || fail "$rel: installed file differs from the build's"
      count=$((count + 1))
    done < <(find "$stage/$c" -type f -print0)
  done
  [ "$count" -gt 0 ] || fail "nothing staged in $stage"
  echo "$count"
}
# absent_files VERSION COMPONENT: none of the component's files is installed.
absent_files() {
  local stage=$build/msi-stage/$1 f rel
  while IFS= read -r -d '' f; do
    rel=${f#"$stage/$2/"}
    [ ! -e "$dir/$rel" ] || fail "$rel is installed without being asked for"
  done < <(find "$stage/$2" -type f -print0)
}

# A product left by an interrupted run goes first.
while read -r code _; do
  [ -n "$code" ] && w msiexec /x "$code" /qn
done < <(installed)
[ ! -e "$dir" ] || fail "$dir is there before the install"

w msiexec /i "$(winpath "$old")" /qn || fail "silent install of $old_version"
[ "$(installed)" = "$old_code $old_version" ] || fail "after installing $old_version: $(installed)"
n=$(same_files "$old_version" tools)
absent_files "$old_version" emulator
[ "$(path_entries)" = 1 ] || fail "the system PATH holds $bin_entry $(path_entries) times"
ok "$old_version installed silently: $n files of the tools, no emulator, bin folder on the system PATH"

w msiexec /i "$(winpath "$new")" /qn ADDLOCAL=ALL || fail "silent upgrade to $new_version"
[ "$(installed)" = "$new_code $new_version" ] || fail "after the upgrade: $(installed)"
n=$(same_files "$new_version" tools emulator)
[ "$(path_entries)" = 1 ] || fail "after the upgrade the system PATH holds $bin_entry $(path_entries) times"
ok "$new_version with the emulator replaced $old_version: $n files, PATH entry once"

if w msiexec /i "$(winpath "$old")" /qn ADDLOCAL=ALL; then fail "$old_version installed over $new_version"; fi
[ "$(installed)" = "$new_code $new_version" ] || fail "after the refused downgrade: $(installed)"
ok "$old_version over $new_version refused"

scratch=$build/msi-scratch
rm -rf "$scratch"
mkdir -p "$scratch"
(
  cd "$scratch"
  w "$dir/bin/portalemu.exe" seed-demo >/dev/null
  w "$dir/bin/portalemu.exe" put --scale 1 --kind lot --index 7 --text 'S 01 007 INSTALLED\r\n'
  w "$dir/bin/QKLOTR.exe" T 1 7 7 FOLDER.ASC
  # A bare program name: Wine looks it up along the Windows search path,
  # which the installer extended.
  w QKLOTR.exe T 1 7 7 BYNAME.ASC
) >/dev/null
for f in FOLDER.ASC BYNAME.ASC; do
  [ "$(od -An -c "$scratch/$f" | tr -s ' ')" = "$(printf 'S 01 007 INSTALLED\r\n' | od -An -c | tr -s ' ')" ] ||
    fail "$f: $(od -c "$scratch/$f" 2>&1 | head -3)"
done
[ "$(grep -c '^lotr 84 1 7 7 buf' "$scratch/portallib-state/journal.txt")" = 2 ] || fail "journal: $(cat "$scratch/portallib-state/journal.txt")"
[ ! -s "$scratch/ordenes.err" ] || fail "the tools logged: $(cat "$scratch/ordenes.err")"
ok "QKLOTR from the installed folder and by name read the record from the installed emulator"

w msiexec /x "$(winpath "$new")" /qn || fail "silent uninstall"
[ -z "$(installed)" ] || fail "still installed after the uninstall: $(installed)"
if [ -e "$dir" ]; then fail "left behind: $(find "$dir" | head -5)"; fi
[ "$(path_entries)" = 0 ] || fail "the PATH entry stays after the uninstall"
ok "uninstalled: no file left, PATH entry gone"
