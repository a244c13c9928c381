#!/usr/bin/env bash
# The clip engine's long differential run (not part of CI): seeds 0 … N−1
# (default 1000000) against Clipper 1 and Boost.Geometry, split over all cores.
# Every disagreement is printed with its input rings, ready to become a fixture
# of geometry/tests/clipper_test.cpp; the run fails when there is any.
#   scripts/clip_differential.sh [count] [first]
# KOLVO_CLIP_JOBS sets how many processes run (default: every core); they run
# at the lowest priority so that a shared machine stays usable.
# KOLVO_CLIP_FAMILY=k runs only the family of seeds whose remainder by 7 is k
# (4: vertices 1e-9 apart); KOLVO_CLIP_NEAR=d moves that family's
# near-duplicate vertices d apart instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-1000000}
first=${2:-0}
build="$root/build/differential"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=ON >/dev/null
jobs=${KOLVO_CLIP_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target kolvo_geometry_tests
chunk=$(( (count + jobs - 1) / jobs ))
out="$build/clip_differential"
rm -rf "$out" && mkdir -p "$out"
pids=()
for ((k = 0; k < jobs; ++k)); do
  start=$(( first + k * chunk ))
  n=$(( chunk < first + count - start ? chunk : first + count - start ))
  (( n > 0 )) || break
  KOLVO_CLIP_SEEDS="$start:$n" nice -n 19 "$build/geometry/kolvo_geometry_tests" \
    --gtest_filter=ClipDifferentialRange.SeedsFromTheEnvironment >"$out/$k.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
grep -h "^seed \|^  subject\|^  clip" "$out"/*.log || true
grep -h "disagreements" "$out"/*.log
exit $status
