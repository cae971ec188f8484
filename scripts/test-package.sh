#!/usr/bin/env bash
# Checks that Грядолет installs like a desktop application: validates its desktop entry
# and metainfo, builds the Debian package from an existing build directory, reads the
# package's control fields and file list, installs it, starts and closes the installed
# program on a virtual X display of its own, and checks that the installed desktop
# entry's command and icon are there. Prints an ok or FAIL line for every check and
# exits non-zero when any of them failed.
#
#   scripts/test-package.sh [build directory, build/ unless given]
#
# As root (CI's throwaway machine) the package goes into the machine itself through
# apt-get, as a user would install it, and stays there. Anyone else gets it unpacked
# into a scratch root with dpkg -x and run from there, which needs what it depends on
# to be installed already.

# Not -e: a failed check is reported, and the checks that do not depend on it still run.
set -uo pipefail

root_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  build_dir=$(realpath -m "$1")
else
  build_dir="$root_dir/build"
fi
app_id=io.github.gryadolet.Gryadolet
packaging="$root_dir/packaging"
desktop_source="$packaging/$app_id.desktop"
metainfo_source="$packaging/$app_id.metainfo.xml"
window_title="Грядолет на декабрь 2011"
icon_sizes=(16 32 48 64 128 256)

passed=0
failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
# Prints a command's saved output indented under the line that reports on it.
show() { [ -s "$1" ] && sed 's/^/    /' "$1"; return 0; }

timings=()
step_name=
step_started=
# Starts a step, and closes the previous one with the time it took.
step() {
  end_step
  step_name=$1
  step_started=$(date +%s%N)
  echo "== $step_name"
}
end_step() {
  [ -n "$step_name" ] || return 0
  local hundredths=$((($(date +%s%N) - step_started) / 10000000))
  timings+=("$(printf '%4d.%02d s  %s' $((hundredths / 100)) $((hundredths % 100)) "$step_name")")
  step_name=
}
finish() {
  end_step
  echo "== timings"
  printf '  %s\n' "${timings[@]}"
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The tools ---------------------------------------------------------------------------
step "tools"
packages=(
  desktop-file-utils      # desktop-file-validate, for the desktop entry
  appstream               # appstreamcli, for the metainfo
  dpkg-dev                # dpkg-shlibdeps, which CPack asks for the package's Depends
  xvfb xdotool            # a virtual X display to start the installed program on
  binutils                # readelf, to see that the packaged binary is stripped
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
tools_missing=()
for tool in desktop-file-validate appstreamcli dpkg-shlibdeps dpkg-deb cpack Xvfb xdotool readelf; do
  command -v "$tool" >/dev/null || tools_missing+=("$tool")
done
if [ ${#tools_missing[@]} -eq 0 ]; then
  ok "the tools are there"
else
  fail "missing tools: ${tools_missing[*]}"
  finish
fi

# ---- The desktop entry and the metainfo ------------------------------------------------------
step "validating the desktop entry and the metainfo"
# desktop-file-validate reports errors, warnings and hints. Errors and warnings fail the
# check. A hint only suggests more: it says that Calendar is usually paired with Office,
# while the program's place in the menus is Utility, so hints are shown but pass.
desktop-file-validate "$desktop_source" >"$work/desktop-validate" 2>&1
status=$?
if [ "$status" -eq 0 ] && ! grep -Eq ': (error|warning): ' "$work/desktop-validate"; then
  ok "desktop-file-validate accepts ${desktop_source#"$root_dir"/}"
else
  fail "desktop-file-validate reports errors or warnings for ${desktop_source#"$root_dir"/} (status $status)"
fi
show "$work/desktop-validate"

# --strict fails on anything above the pedantic level. The AppStream 0.16 of Debian 12
# takes a text to begin with a capital only when the capital is a Latin letter, so it
# reports every Russian text as not capitalized; those two tags are lowered to pedantic,
# where they are still shown but do not fail.
appstreamcli validate --no-net --strict --pedantic \
  --override=summary-first-word-not-capitalized=pedantic,description-first-word-not-capitalized=pedantic \
  "$metainfo_source" >"$work/metainfo-validate" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  ok "appstreamcli validate --no-net --strict accepts ${metainfo_source#"$root_dir"/}"
else
  fail "appstreamcli validate --no-net --strict rejects ${metainfo_source#"$root_dir"/} (status $status)"
fi
show "$work/metainfo-validate"

# The validators look at one file each; the names that tie the files together are
# checked here.
entry_value() { sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1" | head -n 1; }
metainfo_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo_source" | head -n 1)
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo_source")
if [ "$metainfo_id" = "$app_id" ] && [ "$launchable" = "$app_id.desktop" ] &&
   [ "$(entry_value "$desktop_source" Icon)" = "$app_id" ]; then
  ok "the metainfo's id, its launchable and the desktop entry's icon are all $app_id"
else
  fail "the names disagree: metainfo id '$metainfo_id', launchable '$launchable'," \
       "icon '$(entry_value "$desktop_source" Icon)', expected $app_id"
fi

# ---- The package -------------------------------------------------------------------------
step "bringing the build up to date"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  fail "$build_dir is not a configured build directory (run scripts/build.sh first)"
  finish
fi
# Brings the build up to date, so that the package never holds an old binary. cpack
# would build everything first as well; doing it here keeps a build failure apart from a
# packaging one, and the time each takes.
if cmake --build "$build_dir" --parallel "$(nproc)" >"$work/build" 2>&1; then
  ok "the build in $build_dir is up to date"
else
  fail "the build in $build_dir failed"; show "$work/build"; finish
fi
step "building the package"
if [ ! -f "$build_dir/CPackConfig.cmake" ]; then
  fail "$build_dir has no CPackConfig.cmake: packaging/ is not part of the build"
  finish
fi
deb_dir="$build_dir/deb"
rm -rf "$deb_dir"
if (cd "$build_dir" && cpack -G DEB -B "$deb_dir") >"$work/cpack" 2>&1; then
  ok "cpack -G DEB built a package"
else
  fail "cpack -G DEB failed"; show "$work/cpack"; finish
fi
debs=("$deb_dir"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one .deb in $deb_dir, found: $(ls "$deb_dir")"; finish
fi
deb=${debs[0]}
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
if [ "$(basename "$deb")" = "gryadolet_${project_version}_${arch}.deb" ]; then
  ok "the package file is $(basename "$deb")"
else
  fail "the package file is $(basename "$deb"), not gryadolet_${project_version}_${arch}.deb"
fi

step "the package's control fields"
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb" | sed 's/^/    /'
expect_field() {
  if [ "$(field "$1")" = "$2" ]; then ok "$1 is $2"; else fail "$1 is '$(field "$1")', not '$2'"; fi
}
expect_field Package gryadolet
expect_field Version "$project_version"
expect_field Architecture "$arch"
expect_field Section utils
if [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]; then
  ok "Maintainer is a name with an address"
else
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
fi
if [ -n "$(field Description)" ]; then ok "there is a Description"; else fail "the Description is empty"; fi
# The Depends list splits into package names; libc6 with a version is what only
# dpkg-shlibdeps puts there, so it shows that the list was computed.
depends=$(field Depends)
depends_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sed '/^$/d')
if echo "$depends" | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)'; then
  ok "Depends was computed by dpkg-shlibdeps (it names libc6 with a version)"
else
  fail "Depends has no versioned libc6, so dpkg-shlibdeps did not compute it: $depends"
fi
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-dejavu-core; do
  if echo "$depends_names" | grep -qx "$needed"; then
    ok "Depends names $needed"
  else
    fail "Depends does not name $needed: $depends"
  fi
done

step "the package's files"
# Every regular file the package holds, with its type, mode and owner; directories are
# left out, as dpkg makes them as needed.
dpkg-deb -c "$deb" >"$work/contents"
show "$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $1, $2, $6 }' "$work/contents" | sort >"$work/files"
{
  echo "-rwxr-xr-x root/root usr/bin/gryadolet"
  echo "-rw-r--r-- root/root usr/share/applications/$app_id.desktop"
  echo "-rw-r--r-- root/root usr/share/metainfo/$app_id.metainfo.xml"
  for size in "${icon_sizes[@]}"; do
    echo "-rw-r--r-- root/root usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  done
  echo "-rw-r--r-- root/root usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  echo "-rw-r--r-- root/root usr/share/doc/gryadolet/copyright"
} | sort >"$work/expected-files"
if diff "$work/expected-files" "$work/files" >"$work/files-diff"; then
  ok "the package holds exactly the expected $(wc -l <"$work/files") files, as regular files owned by root"
else
  fail "the package's files differ from the expected ones (- expected, + found):"
  grep '^[<>]' "$work/files-diff" | sed 's/^</    -/; s/^>/    +/'
fi
# The files inside the package are compared with their sources and looked at as a
# desktop would: AppStream's tree check finds the desktop entry its metainfo names.
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
if cmp -s "$desktop_source" "$unpacked/usr/share/applications/$app_id.desktop" &&
   cmp -s "$metainfo_source" "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"; then
  ok "the packaged desktop entry and metainfo are the validated ones"
else
  fail "the packaged desktop entry or metainfo differs from packaging/"
fi
appstreamcli validate-tree --no-net --strict \
  --override=summary-first-word-not-capitalized=pedantic,description-first-word-not-capitalized=pedantic \
  "$unpacked" >"$work/tree-validate" 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  ok "appstreamcli validate-tree accepts the package's file tree"
else
  fail "appstreamcli validate-tree rejects the package's file tree (status $status)"
  show "$work/tree-validate"
fi
# The build keeps debugging information; the package should not carry it.
if ! LC_ALL=C readelf -S "$unpacked/usr/bin/gryadolet" 2>/dev/null | grep -q '\.debug_info'; then
  ok "the packaged binary is stripped"
else
  fail "the packaged binary still carries debugging information"
fi

# ---- Installing it -------------------------------------------------------------------------
step "installing the package"
if [ "$(id -u)" -eq 0 ]; then
  prefix=
  # apt-get takes a local file for a package only when its path is written with a
  # slash. --reinstall, because the same version may be installed already from an
  # earlier run, and then apt-get would keep that one.
  install_package() {
    (cd "$(dirname "$deb")" && DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 install -y --reinstall "./$(basename "$deb")") >"$work/apt" 2>&1
  }
  # A machine whose package lists are old or missing cannot find the dependencies
  # until they are read again.
  if install_package || { apt-get update -qq >>"$work/apt" 2>&1 && install_package; }; then
    ok "apt-get installed $(basename "$deb")"
  else
    fail "apt-get could not install $(basename "$deb")"; show "$work/apt"; finish
  fi
  installed_version=$(dpkg-query -W -f='${Status} ${Version}' gryadolet 2>/dev/null)
  if [ "$installed_version" = "install ok installed $project_version" ]; then
    ok "dpkg lists gryadolet $project_version as installed"
  else
    fail "dpkg says of gryadolet: '$installed_version'"
  fi
else
  prefix="$work/root"
  dpkg-deb -x "$deb" "$prefix"
  ok "not root: unpacked the package into $prefix"
  # Without apt-get nothing brings in the dependencies, so they have to be here.
  unmet=()
  while read -r name; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" || unmet+=("$name")
  done <<<"$depends_names"
  if [ ${#unmet[@]} -eq 0 ]; then
    ok "everything the package depends on is installed"
  else
    fail "the package depends on what is not installed: ${unmet[*]}"
  fi
fi
program="$prefix/usr/bin/gryadolet"

# ---- Starting the installed program ------------------------------------------------------
step "starting and closing the installed program"
# Xvfb picks a free display itself and writes its number to descriptor 5.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  fail "Xvfb did not start"; show "$work/xvfb"; finish
fi
# The program starts as from a desktop: from / with its own home and runtime directory,
# and with nothing that would point Qt at other plugins or another platform.
mkdir -m 700 "$work/home" "$work/runtime"
(cd / && exec env -u QT_QPA_PLATFORM -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH -u LD_LIBRARY_PATH \
   DISPLAY=":$(cat "$work/display")" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
   "$program") >"$work/program" 2>&1 &
program_pid=$!
# --all, because xdotool otherwise takes a window that meets any one of the conditions.
window=$(DISPLAY=":$(cat "$work/display")" timeout 20 \
  xdotool search --sync --all --onlyvisible --pid "$program_pid" --name "^${window_title}\$" 2>/dev/null | head -n 1)
if [ -n "$window" ]; then
  ok "$program opened the window \"$window_title\""
else
  fail "$program opened no window \"$window_title\" within 20 s"
fi
# The close request is SIGTERM, which the program handles as a request to close its
# main window, the way a desktop's session ends a program; it needs no window manager,
# which Xvfb lacks, and nothing but the shell to send.
kill -TERM "$program_pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the program still runs 10 s after the close request"
  kill -9 "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
else
  wait "$program_pid"
  status=$?
  if [ "$status" -eq 0 ]; then
    ok "the program closed on the close request with exit status 0"
  else
    fail "the program ended with exit status $status after the close request"
  fi
fi
program_pid=
[ -s "$work/program" ] && { echo "  the program said:"; show "$work/program"; }
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=

# ---- The installed desktop entry -----------------------------------------------------------
step "the installed desktop entry"
entry="$prefix/usr/share/applications/$app_id.desktop"
if [ ! -f "$entry" ]; then
  fail "$entry is not installed"; finish
fi
# Exec names the program without a path, so it has to be found on the PATH a desktop
# session has; for the scratch root that PATH is the scratch root's own.
exec_command=$(entry_value "$entry" Exec | awk '{ print $1 }')
if [ -z "$prefix" ]; then
  resolved=$(PATH=/usr/local/bin:/usr/bin:/bin command -v "$exec_command")
  owner=$(dpkg-query -S "$resolved" 2>/dev/null | cut -d: -f1)
  if [ -n "$resolved" ] && [ -x "$resolved" ] && [ "$owner" = gryadolet ]; then
    ok "Exec=$exec_command resolves to $resolved, installed by the package"
  else
    fail "Exec=$exec_command resolves to '$resolved' (from package '$owner'), not to the package's program"
  fi
else
  if [[ "$exec_command" != */* ]] && [ -x "$prefix/usr/bin/$exec_command" ]; then
    ok "Exec=$exec_command resolves to $prefix/usr/bin/$exec_command"
  else
    fail "Exec=$exec_command does not resolve in $prefix/usr/bin"
  fi
fi
# Icon names a theme icon, without a path or an extension, and the hicolor theme has a
# PNG of that name at every size, of that size, and the scalable SVG.
icon=$(entry_value "$entry" Icon)
if [ -n "$icon" ] && [[ "$icon" != */* ]] && [[ "$icon" != *.png ]] && [[ "$icon" != *.svg ]]; then
  ok "Icon=$icon is a theme icon name"
else
  fail "Icon='$icon' is not a bare theme icon name"
fi
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'; }
for size in "${icon_sizes[@]}"; do
  file="$prefix/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  if [ ! -f "$file" ]; then
    fail "there is no $file"
  elif [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    fail "$file is not a PNG"
  elif [ "$(png_size "$file")" != "${size}x${size}" ]; then
    fail "$file is $(png_size "$file"), not ${size}x${size}"
  else
    ok "the icon is in the hicolor theme at ${size}x${size}"
  fi
done
svg="$prefix/usr/share/icons/hicolor/scalable/apps/$icon.svg"
if [ -f "$svg" ] && grep -q '<svg' "$svg"; then
  ok "the icon is in the hicolor theme as scalable SVG"
else
  fail "there is no scalable SVG icon at $svg"
fi

finish
