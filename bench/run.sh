#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing their tables: the start-up of the
# real program against a plain Qt window on an Xvfb of its own, what single changes to
# that start-up would give, the steps of the start-up, and the program's everyday
# operations on Qt's offscreen platform.
#
#   bench/run.sh [--quick] [--windows]
#
# RUNS (15) is how many starts of each program are timed, BUILD_DIR (build) where the
# build is. --quick times the two start-ups and the operations only, leaving out the
# changed start-ups, the instruction counts and the steps, which take about a minute more.
# Last comes the Windows program's start-up under Wine against a bare Win32 window, in
# the Windows build trees (WIN32_BUILD_DIR, WIN64_BUILD_DIR, as scripts/build-windows.sh
# has them); --windows times that alone.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
windows_only=false
for option in "$@"; do
    case "$option" in
        --quick) quick=true ;;
        --windows) windows_only=true ;;
        *) echo "usage: bench/run.sh [--quick] [--windows]" >&2; exit 2 ;;
    esac
done
runs="${RUNS:-15}"
build="${BUILD_DIR:-build}"
win32_build="${WIN32_BUILD_DIR:-build-win32}"
win64_build="${WIN64_BUILD_DIR:-build-win64}"

cmake -S . -B "$build" >/dev/null
if $windows_only; then
    cmake --build "$build" -j "$(nproc)" --target first_frame >/dev/null
else
    cmake --build "$build" -j "$(nproc)" --target gryadolet reference_window first_frame calendar_startup calendar_ops \
        >/dev/null
fi
build="$(cd "$build" && pwd)"
bench="$build/bench"

# A Windows build tree configured as scripts/build-windows.sh does, with the given targets built.
build_windows() {
    local dir="$1" toolchain="$2" type="$3" tests="$4"
    shift 4
    if [[ ! -f "$dir/CMakeCache.txt" ]]; then
        cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DCMAKE_BUILD_TYPE="$type" \
            -DGRYADOLET_BUILD_TESTS="$tests" >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)" --target "$@" >/dev/null
}
windows=false
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-win32 >/dev/null && command -v wixl >/dev/null; then
    windows=true
    build_windows "$win32_build" toolchain-mingw-i686.cmake Release OFF gryadolet reference_window_win32 exit_code_probe
    win32_build="$(cd "$win32_build" && pwd)"
fi

# Where it is allowed, the X server and the programs run at a higher priority than the
# rest of the machine, so that builds running beside them disturb the times less.
priority=()
if nice -n -10 true 2>/dev/null; then priority=(nice -n -10); fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime" "$work/home"
# One X server for every start, told not to reset when its last client leaves: a reset
# between the starts would add the server's own start-up to each of them. The black
# root window (-br) is the background against which the first frame is seen.
"${priority[@]}" Xvfb -displayfd 3 -noreset -br -nolisten tcp -screen 0 1280x1024x24 \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wine_prefix=""
cleanup() {
    if [[ -n "$wine_prefix" ]]; then WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
if [[ ! -s "$work/display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
fi
display=":$(tr -d '\n' <"$work/display")"

# Every program sees the same small environment: the display, an empty home and a
# runtime directory, and no session bus, so nothing of the caller's desktop changes
# the figures.
run() {
    "${priority[@]}" env -i DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin \
        LANG=C.UTF-8 "$@"
}

echo "# Грядолет benchmarks"
echo
processor="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors ($processor),"
commit="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
# Read without taking the index lock, which others working in the tree may hold.
if [[ -n "$(GIT_OPTIONAL_LOCKS=0 git status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
    commit="$commit with local changes"
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), commit $commit,"
echo "priority: ${priority[*]:-unchanged}."
echo

if ! $windows_only; then
    run "$bench/first_frame" --runs "$runs" --yardsticks 2 "reference=$bench/reference_window" \
        "same widgets, plain Qt=$bench/reference_window --same-widgets" "gryadolet=$build/app/gryadolet"
    echo
fi

if ! $quick && ! $windows_only; then
    echo "What single changes to the start-up would give, timed the same way (calendar_startup):"
    echo
    run "$bench/first_frame" --runs "$runs" "reference=$bench/reference_window" \
        "calendar as gryadolet=$bench/calendar_startup" \
        "icon by Qt's reader=$bench/calendar_startup --qt-icon-reader" \
        "no icon=$bench/calendar_startup --no-icon" \
        "no About window at all=$bench/calendar_startup --no-about"
    echo
    profiles="$bench/profiles"
    mkdir -p "$profiles"
    run "$bench/first_frame" --instructions "$profiles" --yardsticks 2 "reference=$bench/reference_window" \
        "same widgets, plain Qt=$bench/reference_window --same-widgets" \
        "gryadolet=$build/app/gryadolet" \
        "calendar as gryadolet=$bench/calendar_startup" \
        "icon by Qt's reader=$bench/calendar_startup --qt-icon-reader" \
        "no icon=$bench/calendar_startup --no-icon" \
        "no About window at all=$bench/calendar_startup --no-about"
    echo
    run "$bench/calendar_startup" --steps "$runs"
    echo
fi

if ! $windows_only; then
    run env QT_QPA_PLATFORM=offscreen "$bench/calendar_ops"
    echo
fi

# The Windows program under Wine, on the same X server, against a bare Win32 window of
# the same client size and place. Wine runs in a prefix of its own, with its server kept
# running and its desktop process kept alive by a console program that waits, so that
# no start pays for starting Wine itself, as no start on Windows pays for booting it.
if $windows; then
    wine_prefix="$win32_build/bench-wine-prefix"
    # The prefix is made as the tests' is: Wine draws the windows' frames itself.
    tests/win32/under_wine.sh "$wine_prefix" true
    wine_run() {
        run env WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEARCH=win64 \
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
    }
    wine_run wineserver -p
    mkfifo "$work/keeper"
    wine_run wine cmd <"$work/keeper" >/dev/null 2>&1 &
    exec {keeper}>"$work/keeper"
    # Whether 32-bit Windows programs run here: a probe of that kind ends with status 42.
    probe_status=0
    wine_run wine "$win32_build/tests/win32/exit_code_probe.exe" >/dev/null 2>&1 || probe_status=$?
    if [[ "$probe_status" -eq 42 ]]; then
        tree="$win32_build"
        echo "The Windows program's start-up under Wine: the 32-bit gryadolet.exe that ships."
    else
        build_windows "$win64_build" toolchain-mingw-x86_64.cmake RelWithDebInfo ON gryadolet reference_window_win32
        tree="$(cd "$win64_build" && pwd)"
        echo "The Windows program's start-up under Wine: its 64-bit twin, as this machine cannot run 32-bit"
        echo "Windows programs (the 32-bit probe ended with status $probe_status, not 42)."
    fi
    echo "The goal is for the time only: at most 1.10 times the bare window's. The memory"
    echo "column's goal is the Linux program's; processor time is the program's own process,"
    echo "without Wine's server."
    echo
    # Both programs are timed from stripped copies, as the 32-bit program ships: Wine
    # reads a MinGW program's sections into memory rather than mapping them, so the
    # twin's debugging information would add its reading to every start.
    objcopy_tool="$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$tree/CMakeCache.txt")"
    mkdir -p "$work/windows"
    for program in app/gryadolet.exe bench/reference_window_win32.exe; do
        "$objcopy_tool" --strip-all "$tree/$program" "$work/windows/$(basename "$program")"
    done
    reference="wine $work/windows/reference_window_win32.exe"
    variants=()
    if ! $quick; then variants=("with the program's libraries=$reference --like-program"); fi
    wine_run "$bench/first_frame" --runs "$runs" --yardsticks 2 "bare Win32 window=$reference" \
        "same windows, plain Win32=$reference --same-windows" "gryadolet.exe=wine $work/windows/gryadolet.exe" \
        "${variants[@]}"
    # The console program ends when its input does.
    exec {keeper}>&-
    echo
else
    echo "The Windows program's start-up: not measured, as Wine, MinGW-w64 or wixl is missing"
    echo "(scripts/install-deps.sh installs them)."
    echo
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
