#!/bin/sh
# Runs a Windows program under Wine for CTest and the test scripts, with WINEPREFIX set by
# the caller (build-windows/wine-run).
#   wine-run.sh <program.exe> [arguments...]
#
# Once a process has ended, Wine's server waits about half a second for its Unix process
# to be gone, then kills it with SIGKILL, and the program's own exit status is lost. A
# loaded machine now and then takes that long, so a test program that passed would read
# as killed. A test program (named *_test.exe or *_tests.exe) therefore also writes
# Google Test's XML report, which is whole only once every case has run: killed after a
# report with no failure and no error, it passed. A listing of the cases has no side
# effect, so a killed one is simply run again. Any other program runs as it is.
wine=${TAVROLIN_WINE:-/usr/lib/wine/wine64}  # tests put a fake in its place
killed=137  # 128 + SIGKILL

case "$1" in
  *_test.exe | *_tests.exe) ;;
  *) exec "$wine" "$@" ;;
esac

case " $* " in
  *" --gtest_list_tests "*)
    listing=$(mktemp)
    trap 'rm -f "$listing"' EXIT
    status=0
    "$wine" "$@" >"$listing" || status=$?
    if [ "$status" -eq "$killed" ]; then
      echo "wine-run: Wine killed the listing as it ended; listing again" >&2
      status=0
      "$wine" "$@" >"$listing" || status=$?
    fi
    cat "$listing"
    exit "$status"
    ;;
esac

report=$(mktemp --suffix=.xml)
trap 'rm -f "$report"' EXIT
status=0
GTEST_OUTPUT="xml:Z:$report" "$wine" "$@" || status=$?
if [ "$status" -eq "$killed" ] &&
  grep -q '<testsuites [^>]*failures="0" [^>]*errors="0"' "$report"; then
  echo "wine-run: every case passed; Wine killed the process as it ended" >&2
  status=0
fi
exit "$status"
