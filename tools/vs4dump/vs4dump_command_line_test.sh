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
# A record cut right after its header (user, MPEG-4, first frame 2026-05-14 10:20:30): the
# program finishes it at its next start, but not under a symbolic link's name, not when it has
# another name as well, and not when the program may not write it.
{
  printf '\000\000\000\000\005\000\000\000\005\000\000\000\012\000\000\007\002\002'
  head -c 30 /dev/zero
  printf '\352\007\005\000\000\000\016\000\012\000\024\000\036\000\000\000'
  printf '\000\000\000\000\357\315\253\211\003\000\000\000'
} > "$dir/cut.vs4"
cut_says() {
  "$dump" "$1" 2>&1 >/dev/null | sed "s|^vs4dump: $1: unfinished: a record cut short, with 0 whole frames and 0 bytes after them; ||"
}
check "a record cut short" "$(cut_says "$dir/cut.vs4")" "the program finishes it at its next start"
ln -s "$dir/cut.vs4" "$dir/link.vs4"
check "a symbolic link to it" "$(cut_says "$dir/link.vs4")" \
  "the program will not finish it: a symbolic link"
ln "$dir/cut.vs4" "$dir/second.vs4"
check "a second name of it" "$(cut_says "$dir/second.vs4")" \
  "the program will not finish it: has another name as well (2 links)"
rm "$dir/second.vs4"
if [ "$(id -u)" != 0 ]; then
  chmod 444 "$dir/cut.vs4"
  check "a record it may not write" "$(cut_says "$dir/cut.vs4")" \
    "the program will not finish it: may not be written (Permission denied)"
fi
"$dump" --bogus "$dir/empty.vs4" >/dev/null 2>&1
check "unknown option" "$?" 2
"$dump" "$dir/empty.vs4" "$dir/empty.vs4" >/dev/null 2>&1
check "two files" "$?" 2
"$dump" >/dev/null 2>&1
check "no file" "$?" 2
exit $fail
