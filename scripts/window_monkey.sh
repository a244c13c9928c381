#!/usr/bin/env bash
# The window's long random run (not part of CI): the real window on the
# example under Xvfb, driven by a seeded random user, every step printed.
# Builds the sanitizer test build's window tests and runs the monkey's test;
# a failure is replayed with the same steps and seed.
#   scripts/window_monkey.sh [steps] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
steps=${1:-500}
seed=${2:-1}
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=ON >/dev/null
cmake --build "$build" -j "${KOLVO_MONKEY_JOBS:-4}" --target kolvo_ui_bridge_window_tests
log="$build/window_monkey/seed-$seed.log"
mkdir -p "$(dirname "$log")"
echo "window monkey: $steps steps, seed $seed, log $log"
status=0
# From a scratch folder: should a dialog ever fall back to the working
# folder, nothing lands in the source tree.
cd "$(dirname "$log")"
# As the window tests run under CTest: the X and GL libraries' own leaks and
# string reads are not the program's.
KOLVO_MONKEY_STEPS="$steps" KOLVO_MONKEY_SEED="$seed" QT_QPA_PLATFORM=xcb \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -nocursor" \
  "$build/ui/bridge/kolvo_ui_bridge_window_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='WindowMonkey.DISABLED_RandomActionsKeepTheWindowSound' >"$log" 2>&1 || status=$?
grep -h "FAULT\|Failure\|ERROR: \|runtime error\|^\[  \(PASSED\|FAILED\) \]" "$log" || true
tail -n 3 "$log"
exit $status
