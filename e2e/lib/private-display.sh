# Sourced by the window test and the start-up benchmark: a private X server and session bus.
# start_private_display WORK sets display, xvfb_pid, bus_pid and exports DBUS_SESSION_BUS_ADDRESS;
# it answers 1 with a message when either does not start. The caller stops both by pid.
start_private_display() {
  local work="$1"
  # The X server picks its own display number.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; return 1; }
  display=":$(head -n1 "$work/display")"

  # A private session bus, as every desktop session has one. Without it GTK would start one per
  # process through X11 autolaunch, which costs seconds at each window's start.
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/bus.log" 2>&1 &
  bus_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
  [ -s "$work/bus" ] || { echo "FAIL: dbus-daemon did not start: $(cat "$work/bus.log")"; return 1; }
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
}
