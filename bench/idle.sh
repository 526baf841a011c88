#!/usr/bin/env bash
# CPU used by the real window under Xvfb (with openbox when installed), over
# ten seconds each, from /proc/PID/stat (user + system time of all threads):
#   idle.static_cpu     the drop screen, nothing moving, the window active
#   idle.playback_cpu          a looping animation of four cells
#   idle.playback_zoomed_cpu   the same zoomed 4x (wheel over the cell)
# Then checks that playback still shows every cell in turn and on time:
#   idle.playback_cell_ms        mean time between cell changes seen on screen
#                                (30 ticks of 1/60 s a cell at the default speed: 500 ms)
#   idle.playback_cells_skipped  changes that were not to the next cell
# KAVRIN_DISPLAY_HZ=N in the environment paces the window as a display of N Hz.
#   bench/idle.sh [KAVRIN]   (default: build/kavrin of this checkout)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kavrin="$(realpath "${1:-$here/../build/kavrin}")"
python=/usr/bin/python3
seconds=10
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A server on a free display, then the window manager.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
read -r -u "$displayfd" number
export DISPLAY=":$number"
if command -v openbox >/dev/null; then
  openbox --startup "touch $work/wm-ready" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
fi

# The sheet: four 50 x 50 cells side by side, each its own colour.
"$python" - "$work/sheet.png" <<'EOF'
import struct, sys, zlib
colours = [(0x80, 0x40, 0x20), (0x20, 0x80, 0x40), (0x40, 0x20, 0x80), (0x80, 0x80, 0x20)]
row = b"\0" + b"".join(bytes(c) * 50 for c in colours)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 200, 50, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(row * 50)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF

# Starts kavrin with the given arguments; sets kavrin_pid and window.
start_kavrin() {
  "$kavrin" "$@" 2>/dev/null &
  kavrin_pid=$!
  pids+=($kavrin_pid)
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --pid "$kavrin_pid" --name '^Kavrin' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "idle: no window appeared" >&2; exit 1; }
  sleep 1
}

cd "$work"
start_kavrin

cpu_percent() {
  local ticks_per_second before after
  ticks_per_second="$(getconf CLK_TCK)"
  before="$(awk '{print $14 + $15}' "/proc/$kavrin_pid/stat")"
  sleep "$seconds"
  after="$(awk '{print $14 + $15}' "/proc/$kavrin_pid/stat")"
  awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN { printf "%.1f", t * 100 / hz / s }'
}

click() {
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.3
}

xdotool mousemove --window "$window" 600 470
echo "idle.static_cpu $(cpu_percent) %"

# Drop the sheet, "はい", 4 x 1 cells, "次へ", the four cells in order,
# "スタート", the loop switch and "再　生".
kill "$kavrin_pid"
wait "$kavrin_pid" 2>/dev/null || true
start_kavrin "$work/sheet.png"
click 265 390
click 77 310
xdotool key --window "$window" 4
click 147 310
xdotool key --window "$window" 1
click 600 470
click 325 390
for cell in 0 1 2 3; do click $((85 + 50 * cell)) 240; done
click 80 395
click 480 275
click 400 405
xdotool mousemove --window "$window" 600 470
echo "idle.playback_cpu $(cpu_percent) %"

# Three notches of the wheel over the cell: 4x.
xdotool mousemove --window "$window" 160 240
for _ in 1 2 3; do xdotool click 4; sleep 0.1; done
xdotool mousemove --window "$window" 600 470
echo "idle.playback_zoomed_cpu $(cpu_percent) %"

# The cell on screen, sampled as fast as screenshots allow for eight seconds.
"$python" - "$window" <<'EOF'
import os, subprocess, sys, time
window = sys.argv[1]
colours = [bytes((0x20, 0x40, 0x80)), bytes((0x40, 0x80, 0x20)), bytes((0x80, 0x20, 0x40)), bytes((0x20, 0x80, 0x80))]
changes, skipped, last = [], 0, None
end = time.monotonic() + 8
while time.monotonic() < end:
    picture = subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True).stdout
    taken = time.monotonic()
    counts = [picture.count(c) for c in colours]  # blue, green, red bytes of each pixel
    cell = counts.index(max(counts)) if max(counts) > 500 else None
    if cell is not None and cell != last:
        if last is not None:
            changes.append(taken)
            skipped += cell != (last + 1) % 4
        last = cell
if len(changes) < 2:
    print("idle: playback showed no cell changes", file=sys.stderr)
    sys.exit(1)
print("idle.playback_cell_ms %.0f ms" % ((changes[-1] - changes[0]) * 1000 / (len(changes) - 1)))
print("idle.playback_cells_skipped %d count" % skipped)
EOF
