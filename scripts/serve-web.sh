#!/usr/bin/env bash
# Serves the web build (build-web/kavrin-VERSION-web/, made by scripts/build-web.sh) on
# 127.0.0.1, with the cross-origin isolation headers and the .wasm type:
#   scripts/serve-web.sh [PORT] [FOLDER]     PORT 8028 unless named
# Then open http://127.0.0.1:PORT/ in a browser. Stops with Ctrl+C.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8028}
folder=${2:-$(ls -d "$checkout"/build-web/kavrin-*-web 2>/dev/null | head -n 1)}
if [ -z "$folder" ] || [ ! -f "$folder/index.html" ]; then
  echo "serve-web: no web build to serve; run scripts/build-web.sh first" >&2
  exit 1
fi
exec python3 "$checkout/scripts/web_server.py" "$port" "$folder"
