#!/usr/bin/env bash
# Renders the committed PNG icons from kavrin.svg (needs librsvg2-bin), and the Windows
# icon data/kavrin.ico from them:
#   data/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "icons/kavrin-$size.png" kavrin.svg
done
# The same icons for Windows, in one .ico.
python3 make-windows-icon.py
