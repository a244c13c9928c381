#!/usr/bin/env bash
# The guides' long sweep (not part of CI): every product's assembly guide
# under the four stocks at its defaults, presets, choices, bounds and many
# seeded random sets. A job export writes a guide for every item it cuts, so a
# set that builds but whose guide fails is printed with its settings; the run
# fails when there is any.
#   scripts/guide_sweep.sh [random sets per product] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sets=${1:-40}
seed=${2:-1}
build="$root/build/sweep"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=ON >/dev/null
cmake --build "$build" -j "${KOLVO_SWEEP_JOBS:-4}" --target kolvo_guide_tests
out="$build/guide_sweep"
source "$root/scripts/stock_runs.sh"
status=0
run_stock_sweeps "$build/guide/kolvo_guide_tests" Stocks/GuideSweep.DISABLED_EverySetThatBuildsGetsItsGuide "$sets" "$seed" "$out" || status=1
grep -h "guide fails\|guides, " "$out"/*.log || true
exit $status
