#!/usr/bin/env bash
# The program's memory at rest, summed over its processes: the resident (RSS) and the proportional
# set size (PSS, shared pages split among their users), ten extensions installed, after 60 s at
# rest on a private Xvfb under openbox, beside the same figures for the peer, CopyQ, started alike.
# Both run side by side and are read at the same moment: a library's pages count in PSS divided
# among every process that maps them then, the machine's other programs included (on a machine
# where other Qt 6 programs run, the program's PSS shrinks while CopyQ's Qt 5 stays whole). USS,
# the pages no other process maps, depends on no other program.
#
# usage: Bench/IdleMemory.sh [-s] [seconds at rest, 60 unless given] [PROGRAM...]
#   -s  each user starts with a fresh store index in its cache, as after the first day: the launch
#       then fetches nothing (without it, the launch fetches the index, which fails here)
# Each program given (the release build's unless given) is measured in turn, each beside a CopyQ
# started with it, so a program kept from before a change compares with the one after it in the
# same run (give them alternately, "before after before after", to even out the machine's load).
# The floors under any program of this kind run the same way: build/release/bin/velmo-tray-floor
# (a bare Qt 6 tray program) and velmo-tray-floor-duties (it also does once what Velmo's start
# must do, Bench/Programs/TrayFloor.cpp).
# Needs the release build and the benchmark packages (scripts/setup-deps --bench).
set -euo pipefail
CACHED=0
while getopts "sh" opt; do
  case $opt in
  s) CACHED=1 ;; *) sed -n '10,19p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
REST=${1:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAMS=("${@:2}")
[ ${#PROGRAMS[@]} -gt 0 ] || PROGRAMS=("$ROOT/build/release/bin/velmo")
for program in "${PROGRAMS[@]}"; do
  [ -x "$program" ] || { echo "build the release preset first: $program is missing" >&2; exit 2; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-idle-memory.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

# A user of its own for each program, with no session bus.
# shellcheck source=Bench/RestingUser.sh
. "$ROOT/Bench/RestingUser.sh"
user() { userFolders "$WORK/$1"; }
velmoUser() { restingProgramUser "$WORK/$1" "$CACHED"; }

# Kibibytes of fields of smaps_rollup (Rss, Pss, "Private_Clean|Private_Dirty") of a process and
# all of its descendants, summed.
treeSum() {
  local field=$1 pid=$2 total child
  total=$(awk -v field="^($field):\$" '$1 ~ field {sum += $2} END {print sum + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  for child in $(pgrep -P "$pid" || true); do total=$((total + $(treeSum "$field" "$child"))); done
  echo "$total"
}

start() { # command... ; prints the pid
  env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb VELMO_LANGUAGE=en "$@" >/dev/null 2>&1 &
  echo $!
}
report() { # name, pid
  kill -0 "$2" 2>/dev/null || { echo "$1 ended before it was measured" >&2; exit 1; }
  printf '%-6s RSS %6.1f MB  PSS %6.1f MB  USS %6.1f MB\n' "$1" "$(echo "$(treeSum Rss "$2") / 1024" | bc -l)" \
    "$(echo "$(treeSum Pss "$2") / 1024" | bc -l)" "$(echo "$(treeSum 'Private_Clean|Private_Dirty' "$2") / 1024" | bc -l)"
}
# One program at a time beside its own CopyQ, so each reads in the same company.
echo "load: $(uptime)"
for index in "${!PROGRAMS[@]}"; do
  # shellcheck disable=SC2046 # the user's variables are words of their own
  velmoPid=$(start env $(velmoUser "velmo$index") "${PROGRAMS[$index]}")
  pids+=("$velmoPid")
  # shellcheck disable=SC2046
  copyqPid=$(start env $(user "copyq$index") copyq)
  pids+=("$copyqPid")
  sleep "$REST"
  [ ${#PROGRAMS[@]} -eq 1 ] || echo "${PROGRAMS[$index]}"
  report velmo "$velmoPid"
  report copyq "$copyqPid"
  kill -TERM "$velmoPid" "$copyqPid" 2>/dev/null || true
  wait "$velmoPid" "$copyqPid" 2>/dev/null || true
done
echo "load: $(uptime)"
