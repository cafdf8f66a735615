#!/usr/bin/env bash
# The Windows build, its end-to-end tests and its installer, under Wine.
#
# 1. Cross-builds the `windows` preset (32-bit console programs), checks that
#    every PortalLib.dll exports its entry points by their plain names, and
#    builds the installer (installer/build-msi.sh: the project's version and
#    a lower one for the upgrade test).
# 2. Builds the native end-to-end test runner (the dev preset's
#    qk_e2e_tests); it starts the Windows tools through Wine.
# 3. Finds a route by which this machine runs the 32-bit programs:
#    - native: the kernel runs 32-bit programs itself (Wine's 32-bit loader
#      starts);
#    - qemu: it does not, but as root with binfmt_misc the script registers
#      qemu-i386-static for 32-bit x86 programs for the run (flags F and P:
#      Wine starts its preloader and every child by exec, so each of them
#      must go through qemu) and removes that handler afterwards, on success,
#      failure or interruption; a handler that was there before is left as
#      it was. Everything then runs under scripts/no-native-i386.c, a seccomp
#      filter that kills any process making a 32-bit system call, which
#      proves that nothing 32-bit ran on the kernel itself.
#    - Only when neither works: the same sources built as 64-bit Windows
#      programs, said in one line; QK_WINDOWS_REQUIRE_32=1 makes it a failure.
# 4. Runs the end-to-end tests under Wine, with one persistent wineserver for
#    the whole run, in shards side by side, then the installer test
#    (installer/test-msi.sh) in the same prefix.
#
# Environment: QK_JOBS (default 2), QK_WERROR, QK_WINDOWS_BUILD (default
# build/windows), QK_NATIVE_BUILD (default build/dev), QK_WINDOWS_REQUIRE_32,
# QK_WINDOWS_ROUTE: auto (default), native or qemu. qemu forces the emulated
# route even where the kernel could run the programs itself (a binfmt_misc
# handler comes before the kernel's own loader), to try that route here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=${QK_JOBS:-2}
werror=${QK_WERROR:-OFF}
win=${QK_WINDOWS_BUILD:-build/windows}
native=${QK_NATIVE_BUILD:-build/dev}
route=${QK_WINDOWS_ROUTE:-auto}
require32=${QK_WINDOWS_REQUIRE_32:-0}
case $win in /*) ;; *) win=$root/$win ;; esac
case $native in /*) ;; *) native=$root/$native ;; esac
case $route in auto | native | qemu) ;; *) echo "QK_WINDOWS_ROUTE: auto, native or qemu, not '$route'" >&2; exit 2 ;; esac

step() { printf '\n==== %s\n' "$*"; }
now() { date +%s; }
t_start=$(now)

step "32-bit Windows cross build ($win)"
cmake --preset windows -B "$win" -DQK_WERROR="$werror" >/dev/null
cmake --build "$win" -j "$jobs"

# The tools resolve every entry point with GetProcAddress by its plain name:
# the gateway must export them undecorated (no "_name@16" of __stdcall).
check_exports() {
  local dll=$1 objdump=$2 names
  names=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  if [ -z "$names" ]; then echo "$dll: exports nothing" >&2; return 1; fi
  if grep -E '@|^_' <<<"$names" >&2; then
    echo "$dll: the names above are decorated" >&2
    return 1
  fi
  for n in setdebug opensocket closesockets lotr lotw DumpMax totik inimodem; do
    case $dll in */PortalLib_no_$n/*) continue ;; esac
    grep -qx "$n" <<<"$names" || { echo "$dll: does not export $n" >&2; return 1; }
  done
  echo "$dll: $(wc -l <<<"$names") plain exports"
}
for dll in "$win"/bin/PortalLib.dll "$win"/variants/*/PortalLib.dll; do
  check_exports "$dll" i686-w64-mingw32-objdump
done

# The installer, and one of a lower version from the same source for the
# upgrade test.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
if [ "$patch" -gt 0 ]; then lower=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then lower=$major.$((minor - 1)).0
else lower=$((major - 1)).0.0; fi
msi=$win/packages/qktools-$version-win32.msi
msi_lower=$win/msi-test/qktools-$lower-win32.msi
cmake --build "$win" --target msi
bash installer/build-msi.sh "$win" "$lower" "$msi_lower" >/dev/null

step "native end-to-end test runner ($native)"
cmake --preset dev -B "$native" -DQK_WERROR="$werror" >/dev/null
cmake --build "$native" -j "$jobs" --target qk_e2e_tests
t_built=$(now)

step "how this machine runs the 32-bit programs"
export WINEDEBUG=-all
export WINEPREFIX=$win/wineprefix
# No prompt for the .NET and HTML engines when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine's 32-bit loader: a 32-bit x86 Linux program, the probe of each route.
probe=/usr/lib/wine/wine
binfmt=/proc/sys/fs/binfmt_misc
handler=qk-i386-$$
registered=0
guard=""        # the seccomp guard, on the qemu route
wine_up=0
pids=()

cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$wine_up" = 1 ]; then
    $guard wineserver -k 2>/dev/null || true
    $guard wineserver -w 2>/dev/null || true
  fi
  if [ "$registered" = 1 ] && [ -e "$binfmt/$handler" ]; then
    echo -1 >"$binfmt/$handler" && echo "qemu handler $handler removed"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

runs_natively() { [ -x "$probe" ] && "$probe" --version >/dev/null 2>&1; }

# Why the qemu route cannot be taken here (nothing when it can).
qemu_missing() {
  [ "$(id -u)" = 0 ] || { echo "not root, so no binfmt_misc handler can be registered"; return; }
  command -v qemu-i386-static >/dev/null || { echo "qemu-i386-static is missing (package qemu-user-static)"; return; }
  [ -e /usr/lib/wine/wine-preloader ] || { echo "Wine's 32-bit preloader is missing (package wine32-preloader:i386)"; return; }
  command -v cc >/dev/null || { echo "no C compiler for the guard"; return; }
  if [ ! -e "$binfmt/register" ] && ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    echo "binfmt_misc cannot be mounted"; return
  fi
  [ "$(cat "$binfmt/status" 2>/dev/null)" = enabled ] || { echo "binfmt_misc is disabled"; return; }
}

start_qemu_route() {
  guard=$win/no-native-i386
  cc -O2 -o "$guard" scripts/no-native-i386.c
  # The guard must stop a 32-bit program that the kernel would run itself.
  # (The inner shell reports the killed program, not this one.)
  local status
  status=$( ("$guard" "$probe" --version >/dev/null 2>&1; echo $?) 2>/dev/null)
  if [ "$status" = 0 ]; then
    echo "the guard let a 32-bit program run natively" >&2
    exit 1
  fi
  echo "guard: a 32-bit program started under it ends with status $status (no native 32-bit run)"
  mkdir -p "$win/qemu"
  # The -binfmt-P name tells qemu that the handler passes the program's own
  # argv[0] (flag P).
  ln -sf "$(command -v qemu-i386-static)" "$win/qemu/i386-binfmt-P"
  local elf='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  registered=1
  printf ':%s:M::%s:%s:%s:FP' "$handler" "$elf" "$mask" "$win/qemu/i386-binfmt-P" >"$binfmt/register"
  echo "qemu handler $handler registered for 32-bit x86 programs (flags FP)"
  "$guard" "$probe" --version >/dev/null || { echo "Wine's 32-bit loader does not start through qemu" >&2; exit 1; }
}

why_not_native="this kernel does not run 32-bit programs$(dmesg 2>/dev/null | grep -m1 -o ' (32-bit emulation disabled)' || true)"
chosen=""
case $route in
  auto | native)
    if runs_natively; then
      chosen=native
    elif [ "$route" = native ]; then
      echo "QK_WINDOWS_ROUTE=native: $why_not_native" >&2
      exit 1
    fi
    ;;
esac
if [ -z "$chosen" ]; then
  missing=$(qemu_missing)
  if [ -z "$missing" ]; then
    chosen=qemu
  elif [ "$route" = qemu ]; then
    echo "QK_WINDOWS_ROUTE=qemu: $missing" >&2
    exit 1
  fi
fi

launcher=wine
tools=$win
if [ "$chosen" = native ]; then
  # A 32-bit x86 handler registered before (not this script's) comes before
  # the kernel's own loader: say so.
  earlier=$(grep -l '^magic 7f454c4601010100000000000000000002000300' "$binfmt"/* 2>/dev/null |
            while read -r f; do grep -qx enabled "$f" && basename "$f"; done | tr '\n' ' ' || true)
  if [ -n "$earlier" ]; then
    echo "route: native, through the binfmt_misc handler already registered: $earlier"
  else
    echo "route: native (this kernel runs 32-bit programs itself)"
  fi
elif [ "$chosen" = qemu ]; then
  if [ "$route" = qemu ]; then
    echo "route: qemu, asked for with QK_WINDOWS_ROUTE=qemu"
  else
    echo "route: qemu ($why_not_native)"
  fi
  start_qemu_route
else
  line="no route runs the 32-bit build here: $why_not_native, and $missing"
  if [ "$require32" = 1 ]; then
    echo "!!!! $line (QK_WINDOWS_REQUIRE_32=1)" >&2
    exit 1
  fi
  printf '\n!!!! %s: testing a 64-bit Windows build of the same sources instead.\n\n' "$line"
  chosen=x64
  launcher=/usr/lib/wine/wine64
  export WINELOADER=$launcher
  tools=$win-x64
  cmake -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQK_WERROR="$werror" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-mingw.cmake" >/dev/null
  cmake --build "$tools" -j "$jobs"
fi

step "end-to-end tests under Wine ($chosen route)"
t0=$(now)
mkdir -p "$WINEPREFIX"
wine_up=1
$guard wineserver -p 2>/dev/null || true  # persistent: one server for every tool run
# The first program run makes the prefix.
(cd "$WINEPREFIX" && $guard $launcher "$tools/bin/portalemu.exe" --help >/dev/null)
t_ready=$(now)
echo "wine ready in $((t_ready - t0)) s"

scratch=$tools/e2e-scratch
rm -rf "$scratch"
shards=$jobs
for ((i = 0; i < shards; i++)); do
  QK_E2E_LAUNCHER=$launcher QK_E2E_BIN_DIR="$tools/bin" QK_E2E_TWIN_DIR="$tools/fault-twins" QK_E2E_EXE_SUFFIX=.exe \
  QK_E2E_HELPER_DIR="$tools/e2e-helpers" QK_E2E_KEY_DRIVER="$tools/e2e-helpers/qk_keys.exe" \
  QK_E2E_SCRATCH="$scratch" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    $guard "$native/bin/qk_e2e_tests" >"$tools/e2e-wine-$i.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
pids=()
# The failures in full, then each shard's summary (skipped tests by name).
for ((i = 0; i < shards; i++)); do
  log=$tools/e2e-wine-$i.log
  awk '/^\[ RUN      \]/{buf=""} {buf=buf $0 "\n"} /^\[  FAILED  \] .*\(/{printf "%s", buf}' "$log"
  sed -n '/^\[==========\] .* ran\./,$p' "$log"
done
count() { cat "$tools"/e2e-wine-*.log | grep -c "$1" || true; }
passed=$(count '^\[       OK \] .* ms)$')
failed=$(count '^\[  FAILED  \] .* ms)$')
skipped=$(count '^\[  SKIPPED \] .* ms)$')
t_e2e=$(now)
echo "end-to-end tests under Wine ($(basename "$tools"), $chosen route): $((t_e2e - t_ready)) s"
echo "wine e2e: $passed passed, $failed failed, $skipped skipped"

t_msi=$t_e2e
if [ "$chosen" = x64 ]; then
  echo "installer test skipped: the installer is for the 32-bit build"
elif [ "$status" = 0 ]; then
  step "installer under Wine ($chosen route)"
  QK_WINE="$guard wine" bash installer/test-msi.sh "$win" "$msi" "$msi_lower" || status=1
  t_msi=$(now)
fi

echo
echo "Windows step on the $chosen route: builds $((t_built - t_start)) s, wine ready $((t_ready - t0)) s," \
     "e2e $((t_e2e - t_ready)) s, installer $((t_msi - t_e2e)) s, total $(($(now) - t_start)) s, status $status"
exit $status
