#!/usr/bin/env bash
# The bar's latency on a real X server: from the button release that ends a drag over a word in an
# xterm to the map of the bar's window, and its first paint, measured by the popup-latency harness
# on a private Xvfb under openbox. In the same run the harness measures the peer, GoldenDict's scan
# popup, set up alike, and the script prints both medians and their ratio.
#
# usage: Bench/PopupLatency.sh HARNESS [RUNS]
#   HARNESS  the folder of the harness (measure.sh, goldendict/)
#   RUNS     counted samples of each program after two warm-ups (default 30)
# Needs the release build (cmake --preset release && cmake --build --preset release) and the
# benchmark packages (scripts/setup-deps --bench).
set -euo pipefail
HARNESS=$(cd "${1:?usage: Bench/PopupLatency.sh HARNESS [RUNS]}" && pwd)
RUNS=${2:-30}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM="$ROOT/build/release/bin/velmo"
[ -x "$PROGRAM" ] || { echo "build the release preset first: $PROGRAM is missing" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmo-popup-latency.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export POPUP_LATENCY_WORK="$WORK/harness"

# The program as a new user starts it: folders of its own, no session bus and no tray host.
cat >"$WORK/velmo.sh" <<SCRIPT
#!/usr/bin/env bash
user="$WORK/user"
mkdir -p "\$user"/{home,data,config,cache,state,runtime}
chmod 700 "\$user/runtime"
unset DBUS_SESSION_BUS_ADDRESS
export HOME="\$user/home" XDG_DATA_HOME="\$user/data" XDG_CONFIG_HOME="\$user/config"
export XDG_CACHE_HOME="\$user/cache" XDG_STATE_HOME="\$user/state" XDG_RUNTIME_DIR="\$user/runtime"
export QT_QPA_PLATFORM=xcb VELMO_LANGUAGE=en
exec "$PROGRAM"
SCRIPT
chmod +x "$WORK/velmo.sh"

"$HARNESS/measure.sh" -W 2 -s 8 -o "$WORK/velmo" "$WORK/velmo.sh" "$RUNS" >"$WORK/velmo.console" 2>&1 ||
  { cat "$WORK/velmo.console" >&2; exit 1; }

# The peer, as its own harness sets it up: on at start, no modifier, a small dictionary.
template="$WORK/goldendict"
"$HARNESS/goldendict/setup_gd.sh" "$template" >/dev/null
"$HARNESS/measure.sh" -W 2 -s 8 -o "$WORK/peer" "$HARNESS/goldendict/run_gd.sh $template default" "$RUNS" \
  >"$WORK/peer.console" 2>&1 || { cat "$WORK/peer.console" >&2; exit 1; }

median() { grep -E "^$2 " "$WORK/$1/summary.txt" | sed -E 's/.*median=([0-9.]+).*/\1/'; }
echo "== velmo"; grep -E '^(map_ms|first_paint_ms|timeouts)' "$WORK/velmo/summary.txt"
echo "== goldendict"; grep -E '^(map_ms|first_paint_ms|timeouts)' "$WORK/peer/summary.txt"
awk -v ours="$(median velmo map_ms)" -v peer="$(median peer map_ms)" \
  'BEGIN { printf "median map ratio velmo/goldendict: %.2f\n", ours / peer }'
