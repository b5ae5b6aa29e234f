#!/usr/bin/env bash
# What the program costs at rest: the wake-ups (run slices, from /proc/PID/task/*/schedstat) of each
# of its threads over a window with only the tray, measured after start and again after 20 bars of
# each kind, on a private Xvfb under openbox with a session bus and the accessibility bus. The bars
# come from selections in an xterm, one program run per kind: plain (the bar), sense (the sense
# chips and dot), circles (the intent circles) and finder (a click on the last circle of a
# selection opens the finder; Escape closes it).
#
# usage: Bench/RestingWakeups.sh [PROGRAM] [WINDOW] [BARS] [KINDS]
#   PROGRAM  the program to measure (default: the release build's)
#   WINDOW   seconds each measurement lasts (default 10)
#   BARS     bars shown of each kind (default 20)
#   KINDS    the kinds to run, separated by spaces (default "plain sense circles finder")
# Prints one line per thread that woke, "kind phase thread-name tid: slices", a total per kind and
# phase, and the program's resident memory at the end of each measurement (how much the bars
# left behind). Needs xterm, xdotool, openbox, dbus and at-spi2-core (scripts/setup-deps).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-"$ROOT/build/release/bin/velmo"}
WINDOW=${2:-10}
BARS=${3:-20}
KINDS=${4:-plain sense circles finder}
[ -x "$PROGRAM" ] || { echo "build the release preset first: $PROGRAM is missing" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-resting-wakeups.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# shellcheck source=Bench/BenchDesktop.sh
. "$ROOT/Bench/BenchDesktop.sh"
startBenchDesktop
# One line per kind of text: a word, a sum, a card number, a link and a sentence.
lines=("hello" "12*3+4" "4111 1111 1111 1111" "https://example.com/docs/start"
  "Guten Morgen, wie geht es dir heute?")
startBenchTerminal velmo-resting "${lines[@]}"

slices() { # pid: "tid name slices" per thread
  local task
  for task in /proc/"$1"/task/*; do
    echo "$(basename "$task") $(tr ' ' _ <"$task/comm") $(awk '{print $3}' "$task/schedstat")"
  done 2>/dev/null | sort
}
measure() { # kind, phase, pid
  slices "$3" >"$WORK/before"
  sleep "$WINDOW"
  slices "$3" >"$WORK/after"
  join "$WORK/before" "$WORK/after" |
    awk -v kind="$1" -v phase="$2" '{woke = $5 - $3; total += woke;
      if (woke > 0) printf "%-8s %-6s %-16s %-8s: %d\n", kind, phase, $2, $1, woke}
      END {printf "%-8s %-6s total %d wake-ups in '"$WINDOW"' s\n", kind, phase, total}'
  awk -v kind="$1" -v phase="$2" '$1 == "Rss:" {printf "%-8s %-6s RSS %.1f MB\n", kind, phase, $2 / 1024}' \
    "/proc/$3/smaps_rollup"
}

settingsFor() {
  case $1 in
  plain) echo '{}' ;;
  sense) echo '{"sense": {"enabled": true, "basicBar": false, "basicBarDoubleClick": false, "intentCircles": false, "showDot": true}}' ;;
  circles | finder) echo '{"sense": {"enabled": true, "basicBar": false, "basicBarDoubleClick": false, "intentCircles": true, "showDot": true}}' ;;
  esac
}

run() { # kind
  local kind=$1 user="$WORK/$1"
  mkdir -p "$user"/{home,data/Velmo,config,cache,state,runtime}
  chmod 700 "$user/runtime"
  settingsFor "$kind" >"$user/data/Velmo/settings.json"
  env HOME="$user/home" XDG_DATA_HOME="$user/data" XDG_CONFIG_HOME="$user/config" \
    XDG_CACHE_HOME="$user/cache" XDG_STATE_HOME="$user/state" XDG_RUNTIME_DIR="$user/runtime" \
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 VELMO_LANGUAGE=en "$PROGRAM" >/dev/null 2>"$user/errors" &
  local pid=$!
  pids+=("$pid")
  # Past the start's own delayed work.
  sleep 10
  measure "$kind" before "$pid"
  local shown=0 bar line
  for bar in $(seq "$BARS"); do
    line=$((bar % ${#lines[@]}))
    if [ "$bar" = 1 ]; then
      xdotool windowactivate --sync "$terminal" >/dev/null 2>&1 || true
      # The program hears of the activation a moment later and hides any bar then.
      sleep 1
    fi
    # A triple click selects the whole line.
    xdotool mousemove $((left + 10)) $((top + 6 + line * lineHeight)) click --repeat 3 --delay 60 1
    if awaitSurfaces "$pid" shown; then
      shown=$((shown + 1))
      if [ "$kind" = finder ]; then
        # The last circle is the finder's way in.
        sleep 1
        circle=$(floating "$pid" | tail -1)
        xdotool mousemove --window "$circle" 8 8 click 1 2>/dev/null || true
        sleep 1
        xdotool key Escape
      fi
    fi
    # A click on the empty last line ends the selection; the surfaces go.
    xdotool mousemove $((left + 200)) $((top + 6 + 9 * lineHeight)) click 1
    awaitSurfaces "$pid" gone || echo "$kind: a surface stayed after bar $bar" >&2
  done
  echo "$kind: $shown of $BARS selections showed a surface"
  if [ "$shown" -lt "$BARS" ]; then
    # What the program said, and whether it still runs, tell a lost bar from a lost program.
    echo "$kind: the program $(kill -0 "$pid" 2>/dev/null && echo runs || echo "has ended"); its error output:" >&2
    tail -c 4096 "$user/errors" >&2
    tail -n 20 "$user/state/Velmo/zub.log" >&2 2>/dev/null || true
  fi
  measure "$kind" after "$pid"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

for kind in $KINDS; do run "$kind"; done
