# Shell steps shared by the roads that run vsim and the client on a virtual X display
# (tools/vsim/readme_road_test.sh, tools/window_stall/slow_disk_road.sh). Sourced after `work`
# (a folder of the road's own) is made; every process put in `pids` is stopped at the end, and
# the folder removed.
pids=()
claimed=""
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n $claimed ]]; then rmdir "$claimed"; fi
  rm -rf "$work"
}
trap stop_all EXIT

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds.
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for ((i = 0; i < tenths; ++i)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# start_display FIRST LAST: a virtual display of its own, the first free one of :FIRST to :LAST,
# or the one KAVELIN_TEST_DISPLAY names (started when it is not running); sets DISPLAY, or
# leaves it empty when none could be started.
start_display() {
  display=""
  if [[ -n ${KAVELIN_TEST_DISPLAY:-} && -e /tmp/.X11-unix/X$KAVELIN_TEST_DISPLAY ]]; then
    display=":$KAVELIN_TEST_DISPLAY"
  else
    local n xvfb
    for n in ${KAVELIN_TEST_DISPLAY:-$(seq "$1" "$2")}; do
      [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
      # Roads run side by side (ctest -j) take a number each.
      mkdir "/tmp/kavelin-road-display-$n" 2>/dev/null || continue
      claimed="/tmp/kavelin-road-display-$n"
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
      xvfb=$!
      if wait_for 5 test -e "/tmp/.X11-unix/X$n" && sleep 0.5 && kill -0 "$xvfb" 2>/dev/null; then
        pids+=("$xvfb")
        display=":$n"
        break
      fi
      kill "$xvfb" 2>/dev/null || true
      rmdir "$claimed"
      claimed=""
    done
  fi
  export DISPLAY=$display
}
