#!/usr/bin/env bash
# Installs the game loaders the atlas test runs (Phaser and PixiJS, the exact
# versions of package-lock.json beside this script) into DEST, unless DEST
# already holds that install.
#   tests/atlas/install-loaders.sh DEST
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../support/install-npm-lock.sh" "$here" "${1:?usage: install-loaders.sh DEST}" \
  "the game loaders the atlas loader tests need"
