#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what was installed with
# the desktop's own validators:   tests/install/check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
for file in bin/kavrin libexec/kavrin/kavrin-screens share/applications/kavrin.desktop share/mime/packages/kavrin.xml \
  share/icons/hicolor/scalable/apps/kavrin.svg share/metainfo/kavrin.metainfo.xml share/man/man1/kavrin.1 share/doc/kavrin/copyright; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The installed program runs and says its version on one line (in the C
# locale, as every test starts it).
if version=$(env -u LANGUAGE LANG=C LC_ALL=C "$prefix/bin/kavrin" --version); then
  [[ $version =~ ^kavrin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"
else
  fail "--version exited $?"
fi

# The screens run in the installed kavrin-screens, which kavrin starts: a replay's state dump.
printf 'state\n' >"$prefix/state.replay"
if state=$(cd "$prefix" && env -u LANGUAGE LANG=C LC_ALL=C "$prefix/bin/kavrin" --replay state.replay); then
  [[ $state == '{"frame":0,'* ]] || fail "the installed program's replay printed: ${state:0:80}"
else
  fail "the installed program's replay exited $?"
fi
# Without kavrin-screens, kavrin says what it could not start and exits 1; its other forms go on.
mv "$prefix/libexec/kavrin/kavrin-screens" "$prefix/kavrin-screens.away"
status=0
error=$(cd "$prefix" && env -u LANGUAGE LANG=C LC_ALL=C "$prefix/bin/kavrin" --replay state.replay 2>&1 >/dev/null) ||
  status=$?
[ "$status" -eq 1 ] || fail "a replay without kavrin-screens exited $status"
[[ $error == "kavrin: cannot start the screens (kavrin-screens): "*"libexec/kavrin/kavrin-screens: No such file or directory" ]] ||
  fail "a replay without kavrin-screens said: $error"
env LANG=C LC_ALL=C "$prefix/bin/kavrin" --version >/dev/null || fail "--version without kavrin-screens exited $?"
mv "$prefix/kavrin-screens.away" "$prefix/libexec/kavrin/kavrin-screens"
# kavrin itself, which exports, guesses and answers --help and --version, loads none of the
# window's libraries: they would take most of an export's time to load.
window_libraries=$(readelf -d "$prefix/bin/kavrin" | grep -iE 'NEEDED.*(SDL|freetype|harfbuzz|fontconfig|X11)' || true)
[ -z "$window_libraries" ] || fail "bin/kavrin links the window's libraries: $window_libraries"

desktop-file-validate "$share/applications/kavrin.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/kavrin.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$share/metainfo/kavrin.metainfo.xml"; fail "appstreamcli validate"; }

# The copyright file names the licence of LICENSE, which the AppStream data names too.
grep -qx 'License: Expat' "$share/doc/kavrin/copyright" || fail "the copyright file names no Expat (MIT) licence"
grep -q '<project_license>MIT</project_license>' "$share/metainfo/kavrin.metainfo.xml" ||
  fail "the AppStream data names no project licence"

# The man page renders without a single warning, with groff and with man.
warnings=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$share/man/man1/kavrin.1" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/kavrin.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$share/man/man1/kavrin.1" 2>/dev/null | grep -q 'Kavrin~animation_mode~.txt' ||
  fail "the man page does not name the list file"

# Each PNG icon is a PNG, square, of the size of its folder.
python3 - "$share/icons/hicolor" <<'PY' || fail "icon sizes"
import struct, sys, pathlib
bad = 0
sizes = [16, 22, 24, 32, 48, 64, 128, 256]
for size in sizes:
    path = pathlib.Path(sys.argv[1]) / f"{size}x{size}" / "apps" / "kavrin.png"
    data = path.read_bytes() if path.exists() else b""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        print(f"{path}: not a PNG"); bad += 1; continue
    width, height = struct.unpack(">II", data[16:24])
    if (width, height) != (size, size):
        print(f"{path}: {width}x{height}, not {size}x{size}"); bad += 1
sys.exit(1 if bad else 0)
PY

# The .argb type is a valid shared-mime-info package: the database built from it knows the type.
complaints=$(XDG_DATA_DIRS="$share" update-mime-database "$share/mime" 2>&1)
[ -z "$complaints" ] || fail "update-mime-database: $complaints"
[ -f "$share/mime/image/x-kavrin-argb.xml" ] || fail "image/x-kavrin-argb is not in the built database"

[ "$failures" -eq 0 ] && echo "install layout and validators: all passed"
exit "$failures"
