#!/usr/bin/env bash
# An operator's road on a slow disk, for measuring what holds up the window: vsim and the real
# client on a virtual X display, the client with every sync made slow (libkavelin_slow_sync.so,
# KAVELIN_SLOW_SYNC_MS, 2000 by default) and the window's thread watched (libkavelin_window_stall.so).
# The road: the address book opened and closed in the login window, the login, a snapshot, a
# record by hand started and stopped, an alarm from vsim that records, SYSTEM CONFIG's Event
# Record List opened while the alarm record's entry is written, an entry deleted there and APPLY
# (which closes the sheet), and the end (by SIGTERM, which ends as Close does). What it did (with
# `date +%s%3N` times), every sync with its thread and every stand of the window's thread over
# KAVELIN_STALL_MS (50 by default) go to OUT_DIR.
#
#   slow_disk_road.sh BUILD_DIR OUT_DIR
#
# Every process it starts is stopped by its id at the end.
set -euo pipefail
build=$1 out=$2
bin=$build/bin
mkdir -p "$out"
work=$(mktemp -d)
# shellcheck source=../vsim/road_lib.sh
source "$(dirname "$0")/../vsim/road_lib.sh"
step() { echo "$(date +%s%3N) $*" | tee -a "$out/steps.log"; }
: >"$out/steps.log"

start_display 120 199
[[ -n $display ]] || { echo "no free X display" >&2; exit 1; }

# The alarm begins 45 s after vsim starts and lasts 10 s.
"$bin/vsim" --seconds 600 --alarm 45+10 >"$out/vsim.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q "web port" "$out/vsim.log" || { echo "vsim did not start" >&2; exit 1; }
port=$(sed -n 's/.*web port \([0-9]*\),.*/\1/p' "$out/vsim.log")
program="$work/program"
mkdir -p "$program" "$work/records" "$work/snapshots"
cp -r "$bin/kavelin" "$bin/CtrlFile.ini" "$bin/BMP" "$program/"
[[ -f $bin/alarm.wav ]] && cp "$bin/alarm.wav" "$program/"
printf '[ZRC604]\nServer Name=127.0.0.1\nServerPort=%s\nDecode Type=4\nRecord Path=%s/\nSnapshot Path=%s/\n' \
  "$port" "$work/records" "$work/snapshots" >"$program/Setting.ini"
LD_PRELOAD="$build/tools/slow_sync/libkavelin_slow_sync.so:$build/tools/window_stall/libkavelin_window_stall.so" \
  KAVELIN_SLOW_SYNC_MS=${KAVELIN_SLOW_SYNC_MS:-2000} KAVELIN_SLOW_SYNC_LOG=1 \
  QT_QPA_PLATFORM=xcb "$program/kavelin" >"$out/kavelin.log" 2>&1 &
client=$!
pids+=("$client")

click() {  # click WINDOW X Y: a click at (X, Y) of the window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
  xdotool mousemove 0 0
}
window() { xdotool search --onlyvisible --name "$1" | tail -1; }

wait_for 20 window '^Login$' || { echo "no login window" >&2; exit 1; }
login=$(window '^Login$')
sleep 1
step "address book opened"
click "$login" 47 67
wait_for 10 window '^Address Book$' || { echo "no address book" >&2; exit 1; }
sleep 1
for _ in 1 2 3 4 5; do
  xdotool key --window "$(window '^Address Book$')" Escape 2>/dev/null && break
  sleep 0.5
done
step "address book closed"
sleep 3
timeout 10 xdotool windowfocus --sync "$login"
step "login"
xdotool key Return
wait_for 20 window '^TELVORA' || { echo "no main window" >&2; exit 1; }
main=$(window '^TELVORA')
wait_for 20 grep -q "stream requested" "$out/vsim.log"
sleep 3
# The bar's 26-pixel keys begin at (558, 34) in the window of vsim's 704x576 picture: SNAPSHOT,
# RECORD and SYSTEM CONFIG are the fourth, fifth and sixth.
key() { click "$main" $((558 + $1 * 26 + 13)) $((34 + 13)); }
step "snapshot"
key 3
sleep 3
step "record by hand started"
key 4
sleep 8
step "record by hand stopped"
key 4
sleep 5
step "system config"
before=$(xdotool search --onlyvisible --name . | sort)
key 5
# The sheet (720x470), once the load dialog before it, of the same title, has gone.
sheet=""
for _ in $(seq 600); do
  for id in $(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name . | sort)); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    if ((WIDTH == 720 && HEIGHT == 470)); then sheet=$id; fi
  done
  [[ -n $sheet ]] && break
  sleep 0.1
done
[[ -n $sheet ]] || { echo "no sheet" >&2; exit 1; }
step "sheet shown: $(xdotool getwindowname "$sheet")"
# Once the alarm record's entry is being written (the alarm list's first sync is over), the page.
wait_for 120 grep -q "AlarmData" "$out/kavelin.log" || step "(no alarm list write seen)"
step "event record list"
click "$sheet" 104 198
sleep 2
step "delete entry 0"
click "$sheet" 300 99
click "$sheet" 647 110
sleep 1
step "apply"
click "$sheet" 579 453
sleep 4
step "close"
kill -TERM "$client"
for _ in $(seq 600); do kill -0 "$client" 2>/dev/null || break; sleep 0.1; done
step "ended"
ls -l "$work/records" >"$out/records.txt" 2>&1 || true
