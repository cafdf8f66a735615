#!/usr/bin/env bash
# Looks for memory that reaches a data file or the console uninitialised:
# runs every tool under valgrind's memcheck against the emulator's demo
# network, once with DISPLAY=1 and records flowing, and once with its data
# function answering without touching the buffer (the fault plan's
# "untouched"), then lists the runs that memcheck reported on.
#
#   scripts/memcheck-tools.sh [BIN_FOLDER [WORK_FOLDER]]
# (defaults: build/dev/bin, build/memcheck). Not part of the tests: a few
# minutes; needs valgrind.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/dev/bin}" && pwd)
out=${2:-$root/build/memcheck}
rm -rf "$out"; mkdir -p "$out/logs"
cd "$out"
"$bin/portalemu" seed-demo >/dev/null
sed -i 's/DISPLAY=0/DISPLAY=1/' PARGAT.INI
grep -q DISPLAY=1 PARGAT.INI || sed -i '1i DISPLAY=1' PARGAT.INI
printf 'S 01 000 a\r\nS 01 001 b\r\n' > UP.ASC
printf 'S 01 000 ingredient\r\n\r\nS 01 001 x\r\n\r\n' > ING.ASC
cp UP.ASC QKLOTW.ASC
for t in $(ls "$bin" | grep '^QK' ); do
  case $t in
    QKDUMP) a="S 1 0 2F";;  # and once more below, with a range shorter than a block
    QKCFGMR) a="S 1 3";;
    QKINIMODEM) a="1";;
    QKTOTIK|QKTOTIKT) a="S 1 0 3 $t.ASC 1";;
    QKRELR|QKTOTVNXR) a="S 1";;
    QKLOGOR|QKFORMR|QKLOGOW) a="S 1";;
    QKLABELR|QKLABELW|QKLABELER) a="S 1 0";;
    QKPASS) a="S 1";;
    QKPLIW) a="S 1 0 4 ING.ASC";;
    *W) a="S 1 0 4 UP.ASC";;
    *) a="S 1 0 4";;
  esac
  f=$(QK_DESCRIBE=facts "$bin/$t" | sed -n 's/^data-function: //p')
  for mode in plain untouched; do
    faults=""; [ $mode = untouched ] && faults="$f=untouched"
    PORTALLIB_FAULTS=$faults valgrind -q --tool=memcheck --leak-check=no --track-origins=yes \
      --log-file="logs/$t.$mode.log" "$bin/$t" $a </dev/null >"logs/$t.$mode.out" 2>&1
  done
done
PORTALLIB_FAULTS=DumpMax=untouched valgrind -q --tool=memcheck --leak-check=no --track-origins=yes \
  --log-file=logs/QKDUMP.short.log "$bin/QKDUMP" S 1 0 3 SHORT.BIN </dev/null >logs/QKDUMP.short.out 2>&1
echo "runs: $(ls logs/*.log | wc -l)"
status=0
for l in logs/*.log; do
  if [ -s "$l" ]; then echo "memcheck reported on $l"; status=1; fi
done
[ $status = 0 ] && echo "no report"
exit $status
