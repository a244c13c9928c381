#!/usr/bin/env bash
# The long random road through the server's whole route table (not part of
# CI): the real server on a temporary home with a copy of the example design,
# driven with seeded random calls of every route under the sanitizers. Every
# call is printed with its step, so a fault replays from the seed and the
# step count; the run fails at the first fault.
#   scripts/road_sweep.sh [steps] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
steps=${1:-300}
seed=${2:-1}
build="$root/build/test"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "${KOLVO_SWEEP_JOBS:-4}" --target kolvo_client_road_tests
mkdir -p "$build/road_sweep"
log="$build/road_sweep/seed-$seed.log"
status=0
KOLVO_ROADS_STEPS="$steps" KOLVO_ROADS_SEED="$seed" MMGT_OPT=1 \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  nice -n 19 "$build/client/kolvo_client_road_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='RoadSweep.DISABLED_RandomCallsKeepTheServerSound' >"$log" 2>&1 || status=1
grep -h "road sweep\|Failure\|^step .*-> 0\|ERROR: \|runtime error" "$log" | head -50 || true
echo "log: $log"
exit $status
