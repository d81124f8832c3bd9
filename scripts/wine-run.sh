#!/bin/sh
# Runs a Windows program under Wine for CTest and the test scripts, with WINEPREFIX set by
# the caller (build-windows/wine-run).
#   wine-run.sh <program.exe> [arguments...]
#
# Wine itself now and then fails a test program that did nothing wrong, on a loaded
# machine:
# - Once a process has ended, Wine's server waits about half a second for its Unix
#   process to be gone, then kills it with SIGKILL, and the program's exit status is lost.
# - Rarely, Wine ends a program at once with an error and not a word, before it ran.
# So a test program (named *_test.exe or *_tests.exe) also writes Google Test's XML
# report, whole only once every case has run, and its premature-exit file, there while
# its cases run. Killed after a report with no failure and no error, it passed; failed
# with neither file, it never ran a case, and runs once more. A listing of the cases has
# no side effect, so a killed one is simply run again. Any other program runs as it is.
wine=${TAVROLIN_WINE:-/usr/lib/wine/wine64}  # tests put a fake in its place
killed=137  # 128 + SIGKILL

case "$1" in
  *_test.exe | *_tests.exe) ;;
  *) exec "$wine" "$@" ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case " $* " in
  *" --gtest_list_tests "*)
    status=0
    "$wine" "$@" >"$work/listing" || status=$?
    if [ "$status" -eq "$killed" ]; then
      echo "wine-run: Wine killed the listing as it ended; listing again" >&2
      status=0
      "$wine" "$@" >"$work/listing" || status=$?
    fi
    cat "$work/listing"
    exit "$status"
    ;;
esac

report="$work/report.xml" running="$work/running"
run() {
  status=0
  GTEST_OUTPUT="xml:Z:$report" TEST_PREMATURE_EXIT_FILE="Z:$running" "$wine" "$@" ||
    status=$?
}

run "$@"
if [ "$status" -ne 0 ] && [ ! -e "$report" ] && [ ! -e "$running" ]; then
  echo "wine-run: ended with status $status before running a case; running it again" >&2
  run "$@"
fi
if [ "$status" -eq "$killed" ] &&
  grep -q '<testsuites [^>]*failures="0" [^>]*errors="0"' "$report" 2>/dev/null; then
  echo "wine-run: every case passed; Wine killed the process as it ended" >&2
  status=0
fi
exit "$status"
