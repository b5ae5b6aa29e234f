#!/usr/bin/env bash
# Where the bar's own work after the settle goes, stage by stage, in the windows of
# Bench/PopupLatencyApps.sh: perf's user probes on the program's road (the settle's end, the
# front application's lookups, the selection reader and each accessibility call, the matching, the
# bar's layout, its obstacles, the map request) and on the toolkit's X11 side (the map request and
# the round trip that ends the window's show, which sends it) give each run's timeline; the script prints the median of each stage per window.
#
# usage: Bench/PopupLatencyRoad.sh [-p PROGRAM] [-n RUNS] [-w WINDOWS] HARNESS
#   HARNESS      the folder of the popup-latency harness
#   -p PROGRAM   the program (default: build/release/bin/velmo); it runs as a copy, so that the
#                probes touch no other run of the same file
#   -n RUNS      counted runs per window (default 10, after two warm-ups)
#   -w WINDOWS   which windows (default "xterm gtk qt")
# Needs root, perf (scripts/setup-deps --bench), the kernel's tracing folder (/sys/kernel/tracing
# with uprobe_events) and what Bench/PopupLatencyApps.sh needs. The probes cost a few microseconds
# each: compare the stages with each other, and take the latency itself from
# Bench/PopupLatencyApps.sh without probes.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM="$ROOT/build/release/bin/velmo"
RUNS=10
WINDOWS="xterm gtk qt"
usage() { sed -n '8,13p' "$0" >&2; exit 2; }
while getopts "p:n:w:h" opt; do
  case $opt in
  p) PROGRAM=$OPTARG ;; n) RUNS=$OPTARG ;; w) WINDOWS=$OPTARG ;; *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
HARNESS=$1
command -v perf >/dev/null || { echo "missing: perf" >&2; exit 2; }
[ -w /sys/kernel/tracing/uprobe_events ] ||
  { echo "no user probes: run as root with tracefs mounted on /sys/kernel/tracing" >&2; exit 2; }
PROGRAM=$(realpath "$PROGRAM")
FOLDER=$(dirname "$PROGRAM")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-popup-road.XXXXXX")
GROUP=velmoroad$$
cleanup() {
  perf probe -q -d "$GROUP:*" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/bin" "$WORK/perf"
cp "$PROGRAM" "$WORK/bin/velmo"
cp "$FOLDER/velmo-accessible-probe" "$WORK/bin/"
cp -r "$FOLDER"/*.bundle "$WORK/bin/"
BIN="$WORK/bin/velmo"
XCB=$(ldd "$BIN" | awk '$1 == "libxcb.so.1" {print $3}')
# The X11 platform plugin's library, loaded at start: its window's show ends with a round trip to
# the server, and that sends the map request, so no later flush delays it.
QPA=$(ldconfig -p | awk '$1 == "libQt6XcbQpa.so.6" {print $NF; exit}')
[ -n "$QPA" ] || { echo "missing: libQt6XcbQpa.so.6" >&2; exit 2; }

# The first function whose mangled name starts with the prefix; a name ending in "ret" probes its
# return.
probe() { # library name prefix [%return]
  local symbol
  symbol=$(nm "$1" 2>/dev/null | awk -v p="$3" '!found && ($2 == "T" || $2 == "W") && index($3, p) == 1 &&
    $3 !~ /cold/ {print $3; found = 1}' || true)
  [ -n "$symbol" ] || symbol=$3 # a library's exported name
  # Event names are one namespace across groups: each run's carry its process number.
  perf probe -q -x "$1" --no-demangle -a "$GROUP:${2}_$$=$symbol${4:-}" ||
    { echo "cannot probe $3 in $1" >&2; exit 1; }
}
both() { probe "$1" "$2" "$3" && probe "$1" "${2}ret" "$3" %return; }
probe "$BIN" ended _ZN5velmo13SelectionRoad14selectionEnded
probe "$BIN" rd _ZN5velmo15SelectionReader4readE
both "$BIN" front _ZN5velmo8Platform21LinuxFrontApplication16frontApplicationEv
both "$BIN" call _ZN5velmo8Platform18LinuxAccessibility4callE
probe "$BIN" dyn _ZN5velmo9BarClicks22populateDynamicActions
probe "$BIN" show _ZN5velmo10PopupPanel4showE
both "$BIN" layout _ZN5velmo8BarModel6layoutE
both "$BIN" obst _ZN5velmo14PanelAvoidPass15gatherObstaclesEv
probe "$XCB" map xcb_map_window
probe "$QPA" sent _ZN14QXcbConnection4syncEv %return

PERF_ARGS="-e $GROUP:*" "$ROOT/Bench/PopupLatencyApps.sh" -p "$BIN" -n "$RUNS" -W 2 -w "$WINDOWS" -r "$WORK/perf" \
  "$HARNESS" >"$WORK/apps.txt"
grep -E '^(program|load)' "$WORK/apps.txt"

printf '%-6s %4s %7s %7s %6s %7s %7s %7s %7s %7s %7s %7s %7s\n' window runs to_read front calls ax_ms read \
  match layout obstac to_map to_sent total
for kind in $WINDOWS; do
  perf script -i "$WORK/perf/$kind.data" -F time,event 2>/dev/null | awk -v group="$GROUP" -v kind="$kind" '
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " "); if (!n) return "NA"
      for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function keep(name, value) { if (run > 2) stage[name] = stage[name] " " value }
    function close_run() {
      if (!run || !sent) return
      keep("to_read", rd - t0); keep("front", front); keep("calls", calls); keep("ax_ms", ax)
      keep("read", dyn - rd); keep("match", show - dyn); keep("layout", layout); keep("obstac", obst)
      keep("to_map", map - show - layout - obst); keep("to_sent", sent - map); keep("total", sent - t0)
    }
    {
      t = $1; sub(":", "", t); t *= 1000; ev = $2; sub(":$", "", ev); sub("^" group ":", "", ev); sub("__return$", "", ev)
      sub("_[0-9]+$", "", ev)
      if (ev == "ended") { close_run(); run++; t0 = t; rd = dyn = show = map = sent = 0
        front = calls = ax = layout = obst = 0; delete open; next }
      if (!run || sent) next
      if (ev ~ /ret$/) { base = substr(ev, 1, length(ev) - 3); if (base in open) { d = t - open[base]; delete open[base]
          if (base == "front") front += d; if (base == "call" && !dyn) { ax += d; calls++ }
          if (base == "layout" && !layout) layout = d; if (base == "obst" && !obst) obst = d }
        next }
      if (ev == "front" || ev == "call" || ev == "layout" || ev == "obst") { open[ev] = t; next }
      if (ev == "rd" && !rd) rd = t; if (ev == "dyn" && !dyn) dyn = t; if (ev == "show" && !show) show = t
      if (ev == "map" && !map) map = t; if (ev == "sent" && map && !sent) sent = t
    }
    END {
      close_run()
      n = split(stage["total"], all, " ")
      printf "%-6s %4d", kind, n
      split("to_read front calls ax_ms read match layout obstac to_map to_sent total", names, " ")
      for (i = 1; i <= 11; i++) printf(names[i] == "calls" ? " %6s" : " %7s", median(stage[names[i]]) == "NA" ? "NA" : \
        sprintf(names[i] == "calls" ? "%d" : "%.2f", median(stage[names[i]])))
      printf "\n"
    }'
done
cat <<'EOF'
(medians in ms from the settle's end: to_read = to the selection reader; front = the front
application's lookups before the map is sent, all together; calls, ax_ms = accessibility calls and
their time before the reader answers; read = the reader; match = the reader's answer to the bar's
show; layout, obstac = the bar's layout and obstacles; to_map = the rest of the show up to the map
request; to_sent = from the map request to the end of the round trip that sends it; total = to
that end)
EOF
