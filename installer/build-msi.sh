#!/usr/bin/env bash
# installer/build-msi.sh BUILD VERSION OUT.msi
#
# Makes the Windows installer from a Windows build folder with wixl (Debian
# package wixl, from msitools): installs the build's two components, tools
# and emulator, into a staging folder by the same install rules as the zip
# packages, lists their files as the component groups ToolsFiles and
# EmulatorFiles, and builds installer/qktools.wxs with them as VERSION.
# VERSION is normally the project's; the tests also build a lower one to
# test the upgrade. msibuild (msitools) then adds the system PATH entry.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: installer/build-msi.sh BUILD VERSION OUT.msi" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
version=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v wixl >/dev/null || { echo "build-msi: wixl is missing (Debian package wixl)" >&2; exit 1; }

stage=$build/msi-stage/$version
rm -rf "$stage"
mkdir -p "$stage"
fragment=$stage/files.wxs
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo '  <Fragment>'
} >"$fragment"
for component in tools emulator; do
  cmake --install "$build" --component "$component" --prefix "$stage/$component" >/dev/null
  case $component in tools) group=ToolsFiles ;; emulator) group=EmulatorFiles ;; esac
  refs=""
  while IFS= read -r -d '' file; do
    rel=${file#"$stage/$component/"}
    case $(dirname "$rel") in
      bin) dir=BINDIR ;;
      share/doc/qktools) dir=DOCDIR ;;
      share/doc/qktools/docs) dir=DOCSDIR ;;
      *) echo "build-msi: $rel: no installer folder for $(dirname "$rel")" >&2; exit 1 ;;
    esac
    name=$(basename "$rel")
    id=${component}_$(tr -c 'A-Za-z0-9_.\n' '_' <<<"$name")
    printf '    <DirectoryRef Id="%s"><Component Id="%s" Guid="*"><File Id="%s" Source="%s" KeyPath="yes"/></Component></DirectoryRef>\n' \
      "$dir" "$id" "$id" "$component/$rel" >>"$fragment"
    refs+="      <ComponentRef Id=\"$id\"/>"$'\n'
  done < <(find "$stage/$component" -type f -print0 | sort -z)
  [ -n "$refs" ] || { echo "build-msi: the $component component installs nothing" >&2; exit 1; }
  printf '    <ComponentGroup Id="%s">\n%s    </ComponentGroup>\n' "$group" "$refs" >>"$fragment"
done
{
  echo '  </Fragment>'
  echo '</Wix>'
} >>"$fragment"

mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# wixl takes the files' Source paths relative to the folder it runs in.
cd "$stage"
wixl -a x86 -D "Version=$version" -o "$out" "$here/qktools.wxs" "$fragment"
# The system PATH entry (component SystemPath): "=-*PATH" sets the system
# variable at install and takes the value out again at uninstall; "[~];"
# appends to what is there.
# wixl schedules no environment actions: they join the install sequence at
# their standard places.
msibuild "$out" -i "$here/environment.idt"
msiinfo export "$out" InstallExecuteSequence >InstallExecuteSequence.idt
printf 'RemoveEnvironmentStrings\t\t3300\nWriteEnvironmentStrings\t\t5200\n' >>InstallExecuteSequence.idt
msibuild "$out" -i InstallExecuteSequence.idt
echo "$out"
