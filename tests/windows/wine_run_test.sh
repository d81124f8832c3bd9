#!/bin/sh
# How scripts/wine-run.sh judges a Windows program that Wine's server killed as it ended,
# with a fake Wine that writes what a Google Test program would and then ends as told.
#   wine_run_test.sh <wine-run.sh>
set -u
runner=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The fake: FAKE_REPORT is the report's failures and errors ("" for none written),
# FAKE_END "exit N", "kill", "kill-once" (killed on the first run only), or "unstarted"
# and "unstarted-once" (ends with 1 before running a case, always or the first time).
cat >"$dir/wine" <<'FAKE'
#!/bin/sh
echo "ran $*"
[ -n "${GTEST_OUTPUT:-}" ] && echo "report asked"
first=
[ -e "$FAKE_RUNS" ] || { first=yes; : >"$FAKE_RUNS"; }
case "$FAKE_END" in
  unstarted) exit 1 ;;
  unstarted-once) [ -n "$first" ] && exit 1 ;;
esac
running=${TEST_PREMATURE_EXIT_FILE:+${TEST_PREMATURE_EXIT_FILE#Z:}}
[ -n "$running" ] && : >"$running"
if [ -n "$FAKE_REPORT" ] && [ -n "${GTEST_OUTPUT:-}" ]; then
  set -- $FAKE_REPORT
  echo "<testsuites tests=\"2\" failures=\"$1\" disabled=\"0\" errors=\"$2\" name=\"AllTests\">" \
    >"${GTEST_OUTPUT#xml:Z:}"
  [ -n "$running" ] && rm "$running"
fi
case "$FAKE_END" in
  exit*) exit "${FAKE_END#exit }" ;;
  kill-once) if [ -n "$first" ]; then kill -KILL $$; fi ;;
  kill) kill -KILL $$ ;;
esac
FAKE
chmod +x "$dir/wine"

failed=0
# check <name> <program and arguments> <report> <end> <status wanted> <output wanted>
check() {
  name=$1 args=$2 report=$3 end=$4 want_status=$5 want_output=$6
  rm -f "$dir/runs"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  output=$(TAVROLIN_WINE="$dir/wine" FAKE_REPORT=$report FAKE_END=$end FAKE_RUNS="$dir/runs" \
    sh "$runner" $args 2>/dev/null)
  status=$?
  if [ "$status" = "$want_status" ] && [ "$output" = "$want_output" ]; then
    echo "ok: $name"
  else
    printf 'FAILED: %s: status %s (wanted %s), output:\n%s\nwanted:\n%s\n' \
      "$name" "$status" "$want_status" "$output" "$want_output"
    failed=1
  fi
}

run="ran a_test.exe --gtest_filter=A.B
report asked"
check "killed after a report with no failure passes" \
  "a_test.exe --gtest_filter=A.B" "0 0" kill 0 "$run"
check "killed after a report with a failure fails" \
  "a_test.exe --gtest_filter=A.B" "1 0" kill 137 "$run"
check "killed after a report with an error fails" \
  "a_test.exe --gtest_filter=A.B" "0 1" kill 137 "$run"
check "killed before any report fails" \
  "a_test.exe --gtest_filter=A.B" "" kill 137 "$run"
check "an exit status of its own is kept" \
  "a_test.exe --gtest_filter=A.B" "0 0" "exit 1" 1 "$run"
check "one that never ran a case runs once more" \
  "a_test.exe --gtest_filter=A.B" "0 0" unstarted-once 0 "$run
$run"
check "one that never ran a case twice fails" \
  "a_test.exe --gtest_filter=A.B" "0 0" unstarted 1 "$run
$run"
check "one that ended while running its cases is not run again" \
  "a_test.exe --gtest_filter=A.B" "" "exit 3" 3 "$run"
check "other programs run as they are" \
  "tavrolin-tool.exe stats x.txt" "0 0" kill 137 "ran tavrolin-tool.exe stats x.txt"
check "a listing killed once is listed again, and shown once" \
  "b_tests.exe --gtest_list_tests" "" kill-once 0 "ran b_tests.exe --gtest_list_tests"
check "a listing killed twice fails" \
  "b_tests.exe --gtest_list_tests" "" kill 137 "ran b_tests.exe --gtest_list_tests"
exit $failed
