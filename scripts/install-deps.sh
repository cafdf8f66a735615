#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing.
set -euo pipefail
# Wine runs the 32-bit Windows build: natively where the kernel runs 32-bit
# programs; elsewhere through qemu-user-static (a binfmt_misc handler that
# scripts/test-windows.sh registers for the run), which needs Wine's
# prelinked 32-bit loader, wine32-preloader. wixl and msitools make the MSI.
# chromium renders portalemu's rehearsal page in the tests (headless, no
# network); it is installed without its recommended packages (daemons and
# device managers a build machine does not want).
# man-db: the install test reads the installed manual pages with man.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          g++-mingw-w64-i686 clang libclang-rt-14-dev
          wine wine64 wine32:i386 g++-mingw-w64-x86-64-win32
          qemu-user-static wine32-preloader:i386 wixl msitools
          man-db)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# wine32 (the Windows tests run the 32-bit build under Wine) is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
lean=()
dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed" || lean+=(chromium)
if [ $((${#missing[@]} + ${#lean[@]})) -gt 0 ]; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ ${#lean[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lean[@]}"
fi
# The tests read /dev/null as an empty standard input; a package script on a
# container may leave a plain file in its place. Say so plainly rather than
# let key tests fail for a reason that is not theirs.
if [ ! -c /dev/null ]; then
  echo "install-deps: /dev/null is not a character device; recreate it (mknod -m 666 /dev/null c 1 3)" >&2
  exit 1
fi
