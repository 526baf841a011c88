# Debian's source packages through a private apt configuration, for the scripts that build
# Kavrin's libraries for another platform (sourced by scripts/web-deps.sh). The caller sets
# `work` (a scratch folder), `prefix` (the folder being filled: its versions.txt records what
# was built) and a `say` function for messages, calls debian_sources_setup once, then
# fetch_source for each package.
#
# apt-get runs with a private sources list, lists folder and cache, passed as -o options: the
# system's own `deb` archives are named as `deb-src` there, and the system's apt configuration
# is never changed.

# One-line entries: every `deb` line again as `deb-src`.
one_line_sources() { sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1"; }
# deb822 stanzas: those whose Types hold `deb`, with Types set to `deb-src` alone. Other
# fields (Signed-By with an inline key included) are kept as they are.
deb822_sources() {
  awk -v RS= -v ORS='\n\n' '
    /(^|\n)[Ee]nabled:[[:space:]]*[Nn]o/ { next }
    match($0, /(^|\n)[Tt]ypes:[^\n]*/) {
      types = substr($0, RSTART, RLENGTH)
      if (types !~ /[[:space:]]deb([[:space:]]|$)/) next
      sub(/[Tt]ypes:[^\n]*/, "Types: deb-src")
      print
    }' "$1"
}

# Writes the private sources list and reads the source indices; sets apt_options.
debian_sources_setup() {
  local apt_dir=$work/apt system_list system_parts f
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
  eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d)"
  [ -f "$system_list" ] && one_line_sources "$system_list" >"$apt_dir/sources.list"
  touch "$apt_dir/sources.list"
  for f in "$system_parts"*.list; do
    [ -f "$f" ] && one_line_sources "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  for f in "$system_parts"*.sources; do
    [ -f "$f" ] && deb822_sources "$f" >"$apt_dir/parts/$(basename "$f")"
  done

  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  # apt drops to its own user for downloads when run as root, and that user cannot enter a
  # private cache folder: download as the user running this instead.
  [ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)

  say "reading the source indices of the system's archives"
  mkdir -p "$work/logs"
  if ! apt-get "${apt_options[@]}" -q update >"$work/logs/apt-update.log" 2>&1; then
    say "some source indices could not be read (see below); going on with the others"
    grep -E '^(E|W):' "$work/logs/apt-update.log" >&2 || true
  fi
}

# Newest first.
sort_versions() {
  local sorted=() v i
  for v in "$@"; do
    i=0
    while [ $i -lt ${#sorted[@]} ] && dpkg --compare-versions "${sorted[$i]}" gt "$v"; do i=$((i + 1)); done
    sorted=("${sorted[@]:0:$i}" "$v" "${sorted[@]:$i}")
  done
  printf '%s\n' "${sorted[@]}"
}

# Unpacks Debian's source (its patches applied) of package $1 at version $2 into $work/src/$1.
# When the archive no longer carries that exact version (the machine has not taken the latest
# updates), the newest Debian revision of the same upstream version is taken, and said.
fetch_source() {
  local package=$1 wanted=$2 offered candidates=() version
  mapfile -t offered < <(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u)
  if printf '%s\n' "${offered[@]}" | grep -qxF "$wanted"; then
    candidates=("$wanted")
  fi
  local same_upstream=()
  for version in "${offered[@]}"; do
    [ "$version" != "$wanted" ] && [ "${version%-*}" = "${wanted%-*}" ] && same_upstream+=("$version")
  done
  [ ${#same_upstream[@]} -gt 0 ] && mapfile -t -O ${#candidates[@]} candidates < <(sort_versions "${same_upstream[@]}")
  if [ ${#candidates[@]} -eq 0 ]; then
    say "no source of $package $wanted (nor of its upstream version) in the archives: ${offered[*]:-none}"
    exit 1
  fi
  local download=$work/download/$package
  for version in "${candidates[@]}"; do
    rm -rf "$download"
    mkdir -p "$download"
    if (cd "$download" && apt-get "${apt_options[@]}" -q --download-only source "$package=$version") \
        >>"$work/logs/fetch-$package.log" 2>&1; then
      [ "$version" != "$wanted" ] &&
        say "$package $wanted: its source is gone from the archive, building $version (same upstream version)"
      echo "built $package $version" >>"$prefix/versions.txt"
      dpkg-source -x "$download"/*.dsc "$work/src/$package" >>"$work/logs/fetch-$package.log" 2>&1
      return
    fi
  done
  say "could not fetch the source of $package (tried ${candidates[*]}); see $work/logs/fetch-$package.log"
  exit 1
}

# Runs one step with its output in its own log, stopping at its first failing command, and
# says the time it took: on the clock, and of processor (the machine may be shared). Adds the
# processor seconds to total_cpu and writes both to $prefix/build-times.txt.
timed() {
  local name=$1 status clock user system cpu
  shift
  local TIMEFORMAT='%0R %0U %0S'
  set +e
  { time { (set -e; "$@") </dev/null >>"$work/logs/$name.log" 2>&1; }; } 2>"$work/logs/$name.time"
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    say "$name failed; the end of $work/logs/$name.log:"
    tail -n 40 "$work/logs/$name.log" >&2
    exit 1
  fi
  read -r clock user system <"$work/logs/$name.time"
  cpu=$((user + system))
  say "$name: ${clock} s (processor ${cpu} s)"
  echo "$name ${clock} s, processor ${cpu} s" >>"$prefix/build-times.txt"
  total_cpu=$((total_cpu + cpu))
}
