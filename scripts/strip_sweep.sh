#!/usr/bin/env bash
# The strip compaction's long sweep (not part of CI): seeded strips nested in
# full, compaction and all, seeds FIRST … FIRST+COUNT−1 (default 0 … 199)
# split over KOLVO_SWEEP_JOBS processes (default 4; each nest runs on every
# core), at a compaction bound of KOLVO_STRIP_SWEEP_WORK (default 3e7, ten
# times CI's). Every answer that overlaps, breaks the spacing, loses a part
# or comes out longer than the nest without the compaction is printed with
# its seed, ready to become a case of nest/tests/strip_compact_test.cpp, and
# so is a process where fewer than half the piles shortened (give each some
# tens of seeds: a handful may hold fewer that can); the run fails when
# there is any.
#   scripts/strip_sweep.sh [count] [first]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-200}
first=${2:-0}
jobs=${KOLVO_SWEEP_JOBS:-4}
build="$root/build/sweep"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kolvo_nest_tests
source "$root/scripts/seed_shards.sh"
out="$build/strip_sweep"
status=0
run_seed_shards "$build/nest/kolvo_nest_tests" StripSweep.SeededStripsCompactWithoutOverlap KOLVO_STRIP_SWEEP \
  "$first" "$count" "$jobs" "$out" KOLVO_STRIP_SWEEP_WORK="${KOLVO_STRIP_SWEEP_WORK:-3e7}" nice -n 19 || status=1
grep -h -A2 "Failure" "$out"/*.log || true
grep -h "^\[  \(PASSED\|FAILED\)  \]" "$out"/*.log
exit $status
