#!/usr/bin/env bash
# Every program answers its command line alike: -h and --help print the help (first line
# "Usage: PROGRAM ...") and --version "PROGRAM (Tavrolin) VERSION", both without a
# display; a wrong command line exits with 2 and prints what is wrong, the usage line and
# where to read more, on standard error only.
# Usage: command_line_test.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
failed=0
# Qt warns on standard error where a session has no runtime folder; a desktop has one.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

for program in "$@"; do
  name=$(basename "$program")
  # No display: help and version must not need one.
  run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
  help=$(run --help 2>&1) || fail "$name --help exits with $?"
  [[ "$help" == "Usage: $name "* ]] || fail "$name --help begins: ${help%%$'\n'*}"
  [ "$(run -h 2>&1)" = "$help" ] || fail "$name -h is not --help"
  out=$(run --version 2>&1) || fail "$name --version exits with $?"
  [ "$out" = "$name (Tavrolin) $version" ] || fail "$name --version says: $out"

  err=$(QT_QPA_PLATFORM=offscreen "$program" --no-such-option 2>&1 >/dev/null)
  status=$?
  out=$(QT_QPA_PLATFORM=offscreen "$program" --no-such-option 2>/dev/null)
  [ "$status" -eq 2 ] || fail "$name --no-such-option exits with $status"
  [ -z "$out" ] || fail "$name --no-such-option prints on standard output: $out"
  mapfile -t lines <<<"$err"
  [ "${#lines[@]}" -eq 3 ] || fail "$name --no-such-option prints ${#lines[@]} lines: $err"
  [[ "${lines[0]}" == "$name: "*"--no-such-option"* ]] || fail "$name: first line ${lines[0]}"
  [ "${lines[1]}" = "${help%%$'\n'*}" ] || fail "$name: usage line ${lines[1]}"
  [ "${lines[2]}" = "Try '$name --help' for more." ] || fail "$name: last line ${lines[2]}"
  echo "$name: -h, --help, --version and a wrong command line as the others"
done
exit $failed
