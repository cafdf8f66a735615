#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing.
set -euo pipefail
# Wine runs the 32-bit Windows build: natively where the kernel runs 32-bit
# programs; elsewhere through qemu-user-static (a binfmt_misc handler that
# scripts/test-windows.sh registers for the run), which needs Wine's
# prelinked 32-bit loader, wine32-preloader. wixl and msitools make the MSI.
# chromium renders portalemu's rehearsal page in the tests (headless, no
# network).
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          g++-mingw-w64-i686 clang libclang-rt-14-dev
          wine wine64 wine32:i386 g++-mingw-w64-x86-64-win32
          qemu-user-static wine32-preloader:i386 wixl msitools chromium)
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
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
