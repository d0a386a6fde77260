#!/bin/sh
# vs4dump's command line: the options in any order, "--" before a file name that starts with
# "-", --help with every check, and status 2 for what it does not take.
# Usage: vs4dump_command_line_test.sh VS4DUMP
set -u
dump=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c 80 /dev/zero > "$dir/empty.vs4"
cp "$dir/empty.vs4" "$dir/-dash.vs4"
fail=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: got '$2', expected '$3'"
    fail=1
  fi
}
first_line() { "$@" 2>/dev/null | head -n 1 | cut -c 1-9; }
check "--frames FILE" "$(first_line "$dump" --frames "$dir/empty.vs4")" "frames 0,"
check "FILE --frames" "$(first_line "$dump" "$dir/empty.vs4" --frames)" "frames 0,"
check "-- -FILE" "$(cd "$dir" && first_line "$dump" -- -dash.vs4)" "frames 0,"
"$dump" --frames "$dir/empty.vs4" >/dev/null 2>&1
check "status of an empty record" "$?" 0
for c in layout unfinished "no frames" seconds intervals; do
  "$dump" --help | grep -q "^  $c " || { echo "FAIL --help does not tell '$c'"; fail=1; }
done
# A sparse file larger than any record is told without reading it whole.
truncate -s 64G "$dir/sparse.vs4"
check "a sparse file of 64 GiB" "$(timeout 20 "$dump" "$dir/sparse.vs4" 2>&1; echo "status $?")" \
  "vs4dump: $dir/sparse.vs4: too large for a record (68719476736 bytes)
status 1"
"$dump" --bogus "$dir/empty.vs4" >/dev/null 2>&1
check "unknown option" "$?" 2
"$dump" "$dir/empty.vs4" "$dir/empty.vs4" >/dev/null 2>&1
check "two files" "$?" 2
"$dump" >/dev/null 2>&1
check "no file" "$?" 2
exit $fail
