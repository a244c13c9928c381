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
source "$root/scripts/seed_shards.sh"
out="$build/clip_differential"
status=0
run_seed_shards "$build/geometry/kolvo_geometry_tests" ClipDifferentialRange.SeedsFromTheEnvironment KOLVO_CLIP_SEEDS \
  "$first" "$count" "$jobs" "$out" nice -n 19 || status=1
grep -h "^seed \|^  subject\|^  clip" "$out"/*.log || true
grep -h "disagreements" "$out"/*.log
exit $status
