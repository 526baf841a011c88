#!/usr/bin/env bash
# The web build's size and start, from the folder scripts/build-web.sh made:
#   web.wasm_gzip     kavrin.wasm compressed by gzip -9, as a server would send it
#   web.js_gzip       kavrin.js and page.js, the same
#   web.first_frame   from the page's navigation to the program's first frame on the canvas,
#                     in Debian's Chromium, headless, served on 127.0.0.1 (the median of five)
#   web.first_frame_kept  the same on a second visit, the page's files from the service
#                     worker's cache (the median of five)
#   web.playback_cpu  the page's main thread busy while a looping animation plays, over ten
#                     seconds (bench/idle.sh's idle.playback_cpu is the desktop's)
#   bench/web.sh [FOLDER]   (default: build-web/kavrin-*-web of this checkout)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
checkout="$(cd "$here/.." && pwd)"
folder="$(realpath "${1:-$(ls -d "$checkout"/build-web/kavrin-*-web | head -n 1)}")"
driver="$checkout/build-web/web-driver"
"$checkout/tests/support/install-npm-lock.sh" "$checkout/tests/web" "$driver" "the browser driver the bench needs"

gzipped() { cat "$@" | gzip -9 | wc -c; }
echo "web.wasm_gzip $(( $(gzipped "$folder/kavrin.wasm") / 1024 )) KiB"
echo "web.js_gzip $(( $(gzipped "$folder/kavrin.js" "$folder/page.js") / 1024 )) KiB"

work="$(mktemp -d)"
mkdir -p "$work/site"
ln -s "$folder" "$work/site/app"
python3 "$checkout/scripts/web_server.py" 0 "$work/site" >"$work/server.txt" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/server.txt" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/server.txt")
for _ in 1 2 3 4 5; do
  timeout -k 10 120 node "$checkout/tests/web/web-checks.mjs" "$driver" "$url" "$work/out" bench >>"$work/times.txt"
done
for figure in web.first_frame web.first_frame_kept; do
  echo "$figure $(sed -n "s/^$figure \([0-9]*\) ms$/\1/p" "$work/times.txt" | sort -n | sed -n 3p) ms"
done
timeout -k 10 180 node "$checkout/tests/web/web-checks.mjs" "$driver" "$url" "$work/out" playing "$checkout/docs/sample-sheet.png"
