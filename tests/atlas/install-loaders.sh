#!/usr/bin/env bash
# Installs the game loaders the atlas test runs (Phaser and PixiJS, the exact
# versions of package-lock.json beside this script) into DEST, unless DEST
# already holds that install.
#   tests/atlas/install-loaders.sh DEST
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
dest="${1:?usage: install-loaders.sh DEST}"

# npm ci leaves its own copy of the lock in node_modules once it has finished,
# so a stopped install is never taken for a complete one.
if cmp -s "$here/package-lock.json" "$dest/node_modules/.package-lock.json.kavrin" 2>/dev/null; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "install-loaders.sh: npm is missing (scripts/ensure-packages.sh test installs it)" >&2
  exit 1
fi

mkdir -p "$dest"
cp "$here/package.json" "$here/package-lock.json" "$dest/"
# Scripts of packages are not run: the loaders are served to the browser as
# they come.
if ! timeout -k 10 540 npm ci --prefix "$dest" --ignore-scripts --no-audit --no-fund --loglevel=error; then
  echo "install-loaders.sh: npm could not install the loaders of package-lock.json into $dest" \
    "(is the npm registry, $(npm config get registry), reachable?); the atlas loader tests need them" >&2
  exit 1
fi
cp "$here/package-lock.json" "$dest/node_modules/.package-lock.json.kavrin"
