#!/usr/bin/env bash
# The long run of slab_contact's differential test (not part of CI): N seeds
# per kind of pair (parallel, perpendicular, oblique; default 200000) in the
# sanitizer test build, against Boost.Geometry's face intersections, sampled
# common points and separating axes. A disagreement prints its seed, ready to
# become a fixture of assembly/tests/slab_contact_test.cpp; the run fails when
# there is any.
#   scripts/slab_contact_differential.sh [count]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-200000}
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${KOLVO_JOBS:-5}" --target kolvo_assembly_tests
KOLVO_SLAB_DIFFERENTIAL_SEEDS="$count" nice -n 19 "$build/assembly/kolvo_assembly_tests" \
  --gtest_filter='SlabContactDifferential.*'
