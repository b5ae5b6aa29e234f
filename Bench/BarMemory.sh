#!/usr/bin/env bash
# What bars leave behind in memory: the program's resident (RSS) and proportional (PSS) set sizes at
# rest, after the first bars and after many, ten extensions installed, on a private Xvfb under
# openbox with a session bus and the accessibility bus. The bars come from triple clicks on lines
# of an xterm (a word, a sum, a card number, a link, a sentence); a click on an empty line ends each
# selection and its bar. Growth from rest to the end includes what the first bar builds once (the
# bar's window, fonts, the sense data); growth from the first bars to the end is what each further
# bar keeps. The lines are selected in passes, and the figures are read at the end of a pass, so
# that every reading follows the same line; the first passes still build what each line needs once
# (the modules of phone numbers and languages, glyphs) and let the heap settle, so the warm figure
# is read after five passes. The smallest and largest figures read after the passes from the warm
# one on show how far RSS swings between them.
#
# Several programs given are measured one after the other in turns on the same desktop (a program
# kept from before a change beside the one after it), so their figures compare within one run.
#
# usage: Bench/BarMemory.sh [options] [PROGRAM...]
#   PROGRAM     a program to measure (default: the release build's)
#   -n BARS     bars shown per run, made up to whole passes over the lines (default 200: 204)
#   -w WARM     bars after which the warm figure is read, at the end of a pass (default 30)
#   -r ROUNDS   turns of each program and kind (default 1)
#   -k KINDS    kinds, separated by spaces (default "plain sense"): plain (the bar) and sense (the
#               sense chips and dot, which search the text for facts)
# Needs xvfb, openbox, xterm, xdotool, x11-utils, dbus and at-spi2-core (scripts/setup-deps).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BARS=200
WARM=30
ROUNDS=1
KINDS="plain sense"
usage() { sed -n '18,24p' "$0" >&2; exit 2; }
while getopts "n:w:r:k:h" opt; do
  case $opt in
  n) BARS=$OPTARG ;; w) WARM=$OPTARG ;; r) ROUNDS=$OPTARG ;; k) KINDS=$OPTARG ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
PROGRAMS=("$@")
[ ${#PROGRAMS[@]} -gt 0 ] || PROGRAMS=("$ROOT/build/release/bin/velmo")
for program in "${PROGRAMS[@]}"; do
  [ -x "$program" ] || { echo "missing: $program (build the release preset first)" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bar-memory.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=Bench/BenchDesktop.sh
. "$ROOT/Bench/BenchDesktop.sh"
# shellcheck source=Bench/RestingUser.sh
. "$ROOT/Bench/RestingUser.sh"
startBenchDesktop
lines=("hello" "12*3+4" "4111 1111 1111 1111" "https://example.com/docs/start"
  "Guten Morgen, wie geht es dir heute?" "Call 030 1234567 tomorrow")
startBenchTerminal velmo-bar-memory "${lines[@]}"
BARS=$(((BARS + ${#lines[@]} - 1) / ${#lines[@]} * ${#lines[@]}))
WARM=$(((WARM + ${#lines[@]} - 1) / ${#lines[@]} * ${#lines[@]}))
[ "$WARM" -ge ${#lines[@]} ] || WARM=${#lines[@]}
[ "$WARM" -le "$BARS" ] || WARM=$BARS

# Kibibytes of a field of smaps_rollup.
field() { awk -v field="$1:" '$1 == field {print $2}' "/proc/$2/smaps_rollup"; }
mb() { echo "scale=1; $1 / 1024" | bc -l; }

settingsFor() {
  case $1 in
  plain) echo '{}' ;;
  sense) echo '{"sense": {"enabled": true, "basicBar": false, "basicBarDoubleClick": false, "intentCircles": false, "showDot": true}}' ;;
  *) echo "unknown kind: $1" >&2; exit 2 ;;
  esac
}

run() { # program index, kind, round
  local program=${PROGRAMS[$1]} kind=$2 user="$WORK/run-$1-$2-$3" variables
  variables=$(restingProgramUser "$user" 0)
  settingsFor "$kind" >"$user/data/Velmo/settings.json"
  # shellcheck disable=SC2086 # the user's variables are words of their own
  env $variables QT_QPA_PLATFORM=xcb VELMO_LANGUAGE=en "$program" >/dev/null 2>&1 &
  local pid=$!
  pids+=("$pid")
  # Past the start's own delayed work.
  sleep 10
  local restRss restPss warmRss warmPss warmBar=0 endRss endPss endBar=0 shown=0 bar line rss
  local lowRss='' highRss=0
  restRss=$(field Rss "$pid")
  restPss=$(field Pss "$pid")
  xdotool windowactivate --sync "$terminal" >/dev/null 2>&1 || true
  # The program hears of the activation a moment later and hides any bar then.
  sleep 1
  for bar in $(seq "$BARS"); do
    line=$(((bar - 1) % ${#lines[@]}))
    xdotool mousemove $((left + 10)) $((top + 6 + line * lineHeight)) click --repeat 3 --delay 60 1
    awaitSurfaces "$pid" shown && shown=$((shown + 1))
    xdotool mousemove $((left + 200)) $((top + 6 + 9 * lineHeight)) click 1
    awaitSurfaces "$pid" gone || echo "$kind: a surface stayed after bar $bar" >&2
    [ $((bar % ${#lines[@]})) = 0 ] || continue
    if [ "$bar" = "$WARM" ]; then
      # Past this bar's delayed work.
      sleep 2
      warmRss=$(field Rss "$pid")
      warmPss=$(field Pss "$pid")
      warmBar=$bar
    fi
    if [ "$warmBar" != 0 ]; then
      rss=$(field Rss "$pid")
      [ -n "$lowRss" ] && [ "$lowRss" -le "$rss" ] || lowRss=$rss
      [ "$highRss" -ge "$rss" ] || highRss=$rss
      endBar=$bar
    fi
  done
  # Past the last bar's delayed work.
  sleep 2
  kill -0 "$pid" 2>/dev/null || { echo "$program ended during the bars" >&2; exit 1; }
  endRss=$(field Rss "$pid")
  endPss=$(field Pss "$pid")
  printf '%s %s: %d of %d selections showed a bar\n' "$program" "$kind" "$shown" "$BARS"
  printf '  RSS at rest %6s MB, after %d bars %6s, after %d %6s: growth %5s MB (%5s from bar %d on)\n' \
    "$(mb "$restRss")" "$warmBar" "$(mb "$warmRss")" "$endBar" "$(mb "$endRss")" "$(mb $((endRss - restRss)))" \
    "$(mb $((endRss - warmRss)))" "$warmBar"
  printf '  RSS after each pass from bar %d to bar %d: %s to %s MB\n' \
    "$warmBar" "$endBar" "$(mb "$lowRss")" "$(mb "$highRss")"
  printf '  PSS at rest %6s MB, after %d bars %6s, after %d %6s\n' \
    "$(mb "$restPss")" "$warmBar" "$(mb "$warmPss")" "$endBar" "$(mb "$endPss")"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

echo "load: $(uptime)"
for round in $(seq "$ROUNDS"); do
  for kind in $KINDS; do
    for index in "${!PROGRAMS[@]}"; do run "$index" "$kind" "$round"; done
  done
done
echo "load: $(uptime)"
