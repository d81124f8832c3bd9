#!/bin/sh
# includes_test.sh COMPILER FOLDER: for each line "library header yes|no" of
# FOLDER/cases.txt, compiles `#include "header"` with the include folders of the library
# (FOLDER/library.includes, one a line) and checks that it compiles, or that it fails
# because the header is not found (and for no other reason).
compiler=$1
folder=$2
failed=0
while read -r library header compiles; do
  set --
  while IFS= read -r dir; do
    [ -n "$dir" ] && set -- "$@" "-I$dir"
  done < "$folder/$library.includes"
  said=$(printf '#include "%s"\n' "$header" |
    LC_ALL=C "$compiler" -std=c++17 -fsyntax-only -x c++ "$@" - 2>&1)
  status=$?
  if [ "$compiles" = yes ] && [ $status -ne 0 ]; then
    echo "FAIL: $library cannot include $header, which it links:"
    echo "$said" | head -5
    failed=1
  elif [ "$compiles" = no ] && [ $status -eq 0 ]; then
    echo "FAIL: $library includes $header, against the direction of the targets"
    failed=1
  elif [ "$compiles" = no ] && ! echo "$said" | grep -qE "$header: No such file|'$header' file not found"; then
    echo "FAIL: $library including $header fails, but not for want of the header:"
    echo "$said" | head -5
    failed=1
  else
    echo "ok: $library, $header: compiles $compiles"
  fi
done < "$folder/cases.txt"
exit $failed
