# shellcheck shell=bash
# The private desktop the bar benchmarks drive, sourced by them: an Xvfb with a session bus, the
# accessibility bus and openbox, and an xterm holding one line of text per kind of selection.
# The caller owns `WORK` (a folder) and `pids` (an array its exit trap ends, last first).
# Needs xvfb, openbox, xterm, xdotool, x11-utils, dbus and at-spi2-core (scripts/setup-deps).

# Starts the desktop and exports DISPLAY and DBUS_SESSION_BUS_ADDRESS.
startBenchDesktop() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$WORK/display")"
  export DISPLAY
  dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$WORK/bus" 5>"$WORK/bus.pid"
  pids+=("$(cat "$WORK/bus.pid")")
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus")
  export DBUS_SESSION_BUS_ADDRESS
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

# Shows an xterm titled TITLE with the given lines, one each, and sets `terminal` (its window),
# `left` and `top` (its corner) and `lineHeight`.
# shellcheck disable=SC2034 # set for the caller
startBenchTerminal() { # title, lines...
  local title=$1
  shift
  printf '%s\n' "$@" >"$WORK/lines"
  xterm -T "$title" -geometry 60x10+40+60 -e sh -c "cat '$WORK/lines'; exec sleep 100000" 2>/dev/null &
  pids+=($!)
  terminal=""
  for _ in $(seq 100); do
    terminal=$(xdotool search --name "^$title\$" 2>/dev/null | head -1) && [ -n "$terminal" ] && break
    sleep 0.1
  done
  [ -n "$terminal" ] || { echo "the xterm did not show" >&2; exit 1; }
  sleep 1
  left=$(xwininfo -id "$terminal" | awk '/Absolute upper-left X/ {print $4}')
  top=$(xwininfo -id "$terminal" | awk '/Absolute upper-left Y/ {print $4}')
  lineHeight=13 # xterm's fixed font
}

# The program's surfaces on screen: its mapped windows outside the window manager's care.
floating() { # pid
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
    xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' && echo "$window"
  done
}

# Waits up to 10 s until the program shows a surface ("shown") or none ("gone").
awaitSurfaces() { # pid, shown | gone
  local count
  for _ in $(seq 100); do
    count=$(floating "$1" | wc -l)
    if [ "$2" = shown ]; then [ "$count" -gt 0 ] && return 0; else [ "$count" -eq 0 ] && return 0; fi
    sleep 0.1
  done
  return 1
}
