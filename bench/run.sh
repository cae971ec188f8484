#!/usr/bin/env bash
# Builds the benchmarks and runs them all, printing their tables: the start-up of the
# real program against a plain Qt window on an Xvfb of its own, what single changes to
# that start-up would give, the steps of the start-up, and the program's everyday
# operations on Qt's offscreen platform.
#
#   bench/run.sh [--quick]
#
# RUNS (15) is how many starts of each program are timed, BUILD_DIR (build) where the
# build is. --quick times the two start-ups and the operations only, leaving out the
# changed start-ups, the instruction counts and the steps, which take about a minute more.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
if [[ "${1:-}" == "--quick" ]]; then quick=true; fi
runs="${RUNS:-15}"
build="${BUILD_DIR:-build}"

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target gryadolet reference_window first_frame calendar_startup calendar_ops \
    >/dev/null
build="$(cd "$build" && pwd)"
bench="$build/bench"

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
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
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

run "$bench/first_frame" --runs "$runs" "reference=$bench/reference_window" "gryadolet=$build/app/gryadolet"
echo

if ! $quick; then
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
    run "$bench/first_frame" --instructions "$profiles" "reference=$bench/reference_window" \
        "gryadolet=$build/app/gryadolet" \
        "calendar as gryadolet=$bench/calendar_startup" \
        "icon by Qt's reader=$bench/calendar_startup --qt-icon-reader" \
        "no icon=$bench/calendar_startup --no-icon" \
        "no About window at all=$bench/calendar_startup --no-about"
    echo
    run "$bench/calendar_startup" --steps "$runs"
    echo
fi

run env QT_QPA_PLATFORM=offscreen "$bench/calendar_ops"
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
