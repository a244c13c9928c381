#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/test"
jobs=$(nproc)
# The compiler cache keys paths relative to the checkout and leaves the build
# folder's path out, so a clean clone elsewhere on the machine (CI's) reuses
# the objects a session's builds cached (CMakeLists.txt's launcher sets the
# same for every build).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
# A clean build folder has no timings of earlier runs, and ctest would start
# the tests in the order they are defined, leaving the longest to run alone
# at the end. The committed timings (seconds on two processors; the window
# tests first, as their one display makes them a chain) order a first run;
# ctest keeps its own from then on. Renew them from a two-processor run's
# build/test/Testing/Temporary/CTestCostData.txt.
if [ ! -e "$build/Testing/Temporary/CTestCostData.txt" ]; then
  mkdir -p "$build/Testing/Temporary"
  cp "$root/scripts/test_costs.txt" "$build/Testing/Temporary/CTestCostData.txt"
fi
# Any sanitizer report fails the run.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One virtual X display for the whole run: the window tests draw on it (a
# window test without a display fails, it never skips). -noreset: an X server
# otherwise resets whenever its last client leaves, and refuses the test
# processes that connect meanwhile. -nocursor: what a test reads off the
# screen never holds the pointer, wherever it sits and however the installed
# cursor theme draws it.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -nocursor" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
