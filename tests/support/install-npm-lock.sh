#!/usr/bin/env bash
# Installs the npm packages of a test's package.json and package-lock.json (the exact versions
# of the lock) into DEST, unless DEST already holds that install.
#   tests/support/install-npm-lock.sh FOLDER DEST WHAT
# FOLDER holds package.json and package-lock.json; WHAT names the packages in messages.
set -euo pipefail

here="${1:?usage: install-npm-lock.sh FOLDER DEST WHAT}"
dest="${2:?usage: install-npm-lock.sh FOLDER DEST WHAT}"
what="${3:?usage: install-npm-lock.sh FOLDER DEST WHAT}"

# npm ci leaves its own copy of the lock in node_modules once it has finished,
# so a stopped install is never taken for a complete one.
if cmp -s "$here/package-lock.json" "$dest/node_modules/.package-lock.json.kavrin" 2>/dev/null; then
  exit 0
fi

if ! command -v npm >/dev/null 2>&1; then
  echo "install-npm-lock.sh: npm is missing (scripts/ensure-packages.sh test installs it)" >&2
  exit 1
fi

mkdir -p "$dest"
cp "$here/package.json" "$here/package-lock.json" "$dest/"
# Scripts of packages are not run: the packages are used as they come.
if ! timeout -k 10 540 npm ci --prefix "$dest" --ignore-scripts --no-audit --no-fund --loglevel=error; then
  echo "install-npm-lock.sh: npm could not install $what of $here/package-lock.json into $dest" \
    "(is the npm registry, $(npm config get registry), reachable?)" >&2
  exit 1
fi
cp "$here/package-lock.json" "$dest/node_modules/.package-lock.json.kavrin"
