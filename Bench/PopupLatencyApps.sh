#!/usr/bin/env bash
# The bar's latency in three kinds of window on a real X server: an xterm (the selection comes
# through PRIMARY), a GTK entry (a zenity dialog) and a Qt line edit (the accessible probe), both
# read over the accessibility bus. One private desktop (Xvfb, openbox, a session bus, the
# accessibility bus) and one run of the program serve all three, so their figures compare.
#
# For each window the harness's popwatch drags over one word at a time with XTest and times the
# button release -> the map of the program's new top-level window, and its first paint (DAMAGE).
# The table gives the median and p90 of both, and "own work after the settle": the map's median
# and p90 less the program's fixed 100 ms wait after a release.
#
# Where each word lies is found before the program starts, from the windows themselves: a scan of
# drags over the field, each read back with xclip from PRIMARY, gives the caret index under every
# x; each word's drag then starts and ends at its boundaries, and a dry run checks that it selects
# exactly that word.
#
# usage: Bench/PopupLatencyApps.sh [options] HARNESS
#   HARNESS       the folder of the popup-latency harness (its popwatch.c is compiled here)
#   -p PROGRAM    the program under test (default: build/release/bin/velmo)
#   -q PROBE      the Qt window (default: velmo-accessible-probe beside PROGRAM)
#   -n RUNS       counted samples per window (default 20)
#   -W WARMUPS    warm-up runs per window, not counted (default 2)
#   -s SECONDS    wait after starting the program (default 8)
#   -w WINDOWS    which windows, in order (default "xterm gtk qt")
#   -r PERFDIR    record each window's runs with `perf record $PERF_ARGS -p PID` (default PERF_ARGS:
#                 "-g"), one PERFDIR/<window>.data each; the figures then include perf's cost
#   -k            keep the work folder (samples, logs) and print its path
# Needs xvfb openbox xterm xdotool x11-utils xclip zenity dbus at-spi2-core, a C compiler and
# libx11-dev libxtst-dev libxres-dev libxdamage-dev (scripts/setup-deps installs them), and perf for -r.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM="$ROOT/build/release/bin/velmo"
PROBE=""
RUNS=20
WARMUPS=2
SETTLE=8
WINDOWS="xterm gtk qt"
PERFDIR=""
KEEP=0
usage() { sed -n '17,29p' "$0" >&2; exit 2; }
while getopts "p:q:n:W:s:w:r:kh" opt; do
  case $opt in
  p) PROGRAM=$OPTARG ;; q) PROBE=$OPTARG ;; n) RUNS=$OPTARG ;; W) WARMUPS=$OPTARG ;;
  s) SETTLE=$OPTARG ;; w) WINDOWS=$OPTARG ;; r) PERFDIR=$OPTARG ;; k) KEEP=1 ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
HARNESS=$(cd "$1" && pwd)
PROGRAM=$(realpath "$PROGRAM")
[ -n "$PROBE" ] || PROBE="$(dirname "$PROGRAM")/velmo-accessible-probe"
for file in "$PROGRAM" "$PROBE"; do
  [ -x "$file" ] || { echo "missing: $file (build it in the release preset)" >&2; exit 2; }
done
for tool in Xvfb openbox xterm xdotool xwininfo xclip zenity dbus-daemon dbus-send gcc; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$LAUNCHER" ] || { echo "missing: $LAUNCHER (at-spi2-core)" >&2; exit 2; }
[ -z "$PERFDIR" ] || { mkdir -p "$PERFDIR" && PERFDIR=$(cd "$PERFDIR" && pwd); }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-popup-apps.XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$KEEP" = 1 ]; then echo "work folder: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

gcc -O2 -Wall -o "$WORK/popwatch" "$HARNESS/popwatch.c" -lX11 -lXtst -lXRes -lXdamage

# ---- the desktop
SCREEN_W=1280 SCREEN_H=1024
Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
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
"$LAUNCHER" --launch-immediately >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

WORDS=(apple river window garden)
TEXT="${WORDS[*]}"

# ---- the windows, each away from the others
awaitWindow() { # xdotool search arguments...: the first visible window
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window: $*" >&2; return 1; }
  echo "$window"
}
geometry() { # window: "x y width height" of its client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^  Width/{w=$2} /^  Height/{h=$2} END{print x, y, w, h}'
}

declare -A WINDOW_ID DRAGS
for kind in $WINDOWS; do
  case $kind in
  xterm)
    # As the harness's own xterm: a fixed font, one word a line.
    xterm -T popapps-xterm -fn 10x20 +sb -b 2 -geometry 30x6+640+40 -xrm 'XTerm*cursorBlink: false' \
      -e sh -c "printf '%s\n' ${TEXT}; exec cat" >/dev/null 2>&1 &
    pids+=($!)
    WINDOW_ID[xterm]=$(awaitWindow --name '^popapps-xterm$')
    ;;
  gtk)
    # popwatch puts a bar away with Escape, which would close the dialog: its style unbinds it.
    mkdir -p "$WORK/gtk/gtk-3.0"
    printf '%s\n' '@binding-set KeepOnEscape { unbind "Escape"; }' 'dialog { -gtk-key-bindings: KeepOnEscape; }' \
      >"$WORK/gtk/gtk-3.0/gtk.css"
    XDG_CONFIG_HOME="$WORK/gtk" zenity --entry --title popapps-gtk --text "A few words" --entry-text "$TEXT" \
      --width 420 >/dev/null 2>&1 &
    pids+=($!)
    WINDOW_ID[gtk]=$(awaitWindow --name '^popapps-gtk$')
    xdotool windowmove --sync "${WINDOW_ID[gtk]}" 640 400 >/dev/null 2>&1 || true
    ;;
  qt)
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$PROBE" --text="$TEXT" >"$WORK/probe.out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do grep -q '^ready' "$WORK/probe.out" && break; sleep 0.1; done
    WINDOW_ID[qt]=$(awk '/^ready/{print $2; exit}' "$WORK/probe.out")
    [ -n "${WINDOW_ID[qt]}" ] || { echo "the Qt probe did not say ready" >&2; exit 1; }
    ;;
  *) echo "unknown window: $kind" >&2; exit 2 ;;
  esac
done
sleep 1

primary() { timeout 2 xclip -o -selection primary 2>/dev/null || true; }
# Presses at x1, drags to x2 in steps and releases; the press and release are 50 ms apart from the
# moves, as a hand would make them.
drag() { # x1 y x2
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.03 mousemove $((($1 + $3) / 2)) "$2" sleep 0.03 \
    mousemove "$3" "$2" sleep 0.03 mouseup 1
}

# The caret index of TEXT at each x on the row y of a one-line field from `left` to `right`. Drags
# alternate between one pressed left of the text (the selection is then TEXT's first characters)
# and one pressed right of it (its last characters), so no two presses in a row make a double click.
scanIndexes() { # y left right: lines "x index"
  local y=$1 left=$2 right=$3 x selection before="" turn=0 n=${#TEXT}
  # A field shows its text selected when it takes the focus, and a press on a selection starts
  # dragging the text away: a click first puts the caret at the end.
  xdotool mousemove "$right" "$y" click 1
  sleep 0.5
  echo "$left 0"
  for ((x = left + 2; x <= right - 2; x += 2)); do
    if ((turn++ % 2 == 0)); then
      drag "$left" "$y" "$x"
      selection=$(primary)
      # An empty selection leaves PRIMARY as the drag before left it.
      [ -n "$selection" ] && [ "$selection" != "$before" ] && [ "${TEXT:0:${#selection}}" = "$selection" ] &&
        echo "$x ${#selection}"
    else
      drag "$right" "$y" "$x"
      selection=$(primary)
      [ -n "$selection" ] && [ "$selection" != "$before" ] && [ "${TEXT:n-${#selection}}" = "$selection" ] &&
        echo "$x $((n - ${#selection}))"
    fi
    before=$selection
  done
  return 0
}
# From the scan, one drag per word: from the middle of the x's where the caret goes before it to
# the middle of those where it goes after it.
dragsFromScan() { # scan-file y
  local offset=0 word start end
  for word in "${WORDS[@]}"; do
    start=$(awk -v i="$offset" '$2 == i {x[n++] = $1} END {if (n) print x[int(n / 2)]}' "$1")
    end=$(awk -v i=$((offset + ${#word})) '$2 == i {x[n++] = $1} END {if (n) print x[int(n / 2)]}' "$1")
    if [ -z "$start" ] || [ -z "$end" ]; then
      echo "no boundary of \"$word\" in the scan" >&2
      return 1
    fi
    echo "$start,$2,$end,$2"
    offset=$((offset + ${#word} + 1))
  done
}

for kind in $WINDOWS; do
  window=${WINDOW_ID[$kind]}
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  read -r wx wy ww wh <<<"$(geometry "$window")"
  case $kind in
  xterm)
    # A fixed grid: the word of line i lies from column 0 to its length.
    cw=$(((ww - 4) / 30)) ch=$(((wh - 4) / 6))
    list=""
    for i in "${!WORDS[@]}"; do
      y=$((wy + 2 + i * ch + ch / 2))
      list+="$((wx + 3)),$y,$((wx + 2 + ${#WORDS[i]} * cw + cw / 2)),$y "
    done
    ;;
  gtk)
    # The entry lies under the dialog's one-line label, the width of the dialog less its margins;
    # its text starts 22 pixels in, and a press left of that is not the text's.
    y=$((wy + 52))
    scanIndexes "$y" $((wx + 24)) $((wx + ww - 24)) >"$WORK/gtk.scan"
    list=$(dragsFromScan "$WORK/gtk.scan" "$y" | tr '\n' ' ')
    ;;
  qt)
    # The probe says where its field and its text lie.
    read -r _ _ fx fy _ fh tl _ tw <<<"$(grep -m1 '^ready' "$WORK/probe.out")"
    y=$((wy + fy + fh / 2))
    scanIndexes "$y" $((wx + fx + tl)) $((wx + fx + tl + tw + 12)) >"$WORK/qt.scan"
    list=$(dragsFromScan "$WORK/qt.scan" "$y" | tr '\n' ' ')
    ;;
  esac
  # The dry run: each drag selects exactly its word. A click right of the words first ends the
  # selection before, so that the press does not land on it.
  i=0
  for d in $list; do
    IFS=, read -r x1 y1 x2 _ <<<"$d"
    xdotool mousemove $((wx + ww - 24)) "$y1" click 1
    sleep 0.5 # no double click
    drag "$x1" "$y1" "$x2"
    got=$(primary)
    [ "$got" = "${WORDS[i]}" ] || { echo "$kind: the drag $d selects \"$got\", not \"${WORDS[i]}\"" >&2; exit 1; }
    i=$((i + 1))
  done
  DRAGS[$kind]=$list
  echo "$kind: window $window at $wx,$wy ${ww}x${wh}; drags $list" >>"$WORK/meta.txt"
done

# ---- the program, as a new user starts it with a session and the accessibility bus
user="$WORK/user"
mkdir -p "$user"/{home,data,config,cache,state,runtime}
chmod 700 "$user/runtime"
env HOME="$user/home" XDG_DATA_HOME="$user/data" XDG_CONFIG_HOME="$user/config" XDG_CACHE_HOME="$user/cache" \
  XDG_STATE_HOME="$user/state" XDG_RUNTIME_DIR="$user/runtime" QT_QPA_PLATFORM=xcb VELMO_LANGUAGE=en \
  "$PROGRAM" >"$WORK/program.log" 2>&1 &
VELMO=$!
pids+=("$VELMO")
sleep "$SETTLE"
kill -0 "$VELMO" 2>/dev/null || { echo "the program ended at start:" >&2; cat "$WORK/program.log" >&2; exit 1; }
echo "program: $PROGRAM (pid $VELMO)" >>"$WORK/meta.txt"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cpus" >>"$WORK/meta.txt"

# ---- the measurement, one window after the other
for kind in $WINDOWS; do
  xdotool windowactivate --sync "${WINDOW_ID[$kind]}" >/dev/null 2>&1 || true
  # The program hears of the activation a moment later and hides any bar then.
  sleep 1
  arguments=()
  for d in ${DRAGS[$kind]}; do arguments+=(--drag "$d"); done
  perf=""
  if [ -n "$PERFDIR" ]; then
    # shellcheck disable=SC2086
    perf record ${PERF_ARGS:--g} -p "$VELMO" -o "$PERFDIR/$kind.data" >"$WORK/$kind.perf.log" 2>&1 &
    perf=$!
    sleep 1
  fi
  "$WORK/popwatch" --pid "$VELMO" "${arguments[@]}" --park "1,$((SCREEN_H - 2))" --runs "$RUNS" \
    --warmup "$WARMUPS" 2>"$WORK/$kind.popwatch.log" >"$WORK/$kind.tsv"
  [ -z "$perf" ] || { kill -INT "$perf"; wait "$perf" || true; }
done

# ---- the table
field() { # tsv field: the counted samples' values of that field, sorted
  awk -F'\t' -v f="$2" '$1 == "sample" {for (i = 3; i <= NF; i++) {split($i, kv, "=");
    if (kv[1] == f && kv[2] != "NA") print kv[2]}}' "$1" | sort -g
}
stats() { # sorted values on stdin: "median p90" (p90 by nearest rank)
  awk '{a[NR] = $1} END {if (!NR) {print "NA NA"; exit}
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    r = int(0.9 * NR); if (r < 0.9 * NR) r++; printf "%.1f %.1f\n", m, a[r]}'
}
cat "$WORK/meta.txt"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %4s %9s %9s %11s %11s %9s %9s %8s %s\n' window n map_med map_p90 paint_med paint_p90 \
  own_med own_p90 timeouts "other selection"
for kind in $WINDOWS; do
  tsv="$WORK/$kind.tsv"
  n=$(field "$tsv" map_ms | wc -l)
  read -r mm mp <<<"$(field "$tsv" map_ms | stats)"
  read -r pm pp <<<"$(field "$tsv" first_paint_ms | stats)"
  own() { awk -v v="$1" 'BEGIN {if (v == "NA") print "NA"; else printf "%.1f\n", v - 100}'; }
  timeouts=$(grep -c $'^sample\t.*status=timeout' "$tsv" || true)
  # A sample whose PRIMARY afterwards is none of the words measured something else.
  others=$(awk -F'\t' -v words=" $TEXT " '$1 == "sample" {for (i = 3; i <= NF; i++)
    if ($i ~ /^selection=/) {s = substr($i, 11); if (index(words, " " s " ") == 0) n++}} END {print n + 0}' "$tsv")
  printf '%-6s %4s %9s %9s %11s %11s %9s %9s %8s %s\n' "$kind" "$n" "$mm" "$mp" "$pm" "$pp" "$(own "$mm")" \
    "$(own "$mp")" "$timeouts" "$others"
done
echo "(ms from the button release; own = map - 100 ms settle)"
