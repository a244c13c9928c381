#!/usr/bin/env bash
# The QR encoder's long sweep (not part of CI): seeds 0 … N−1 (default 100000)
# of seeded payloads at the four levels, each symbol decoded by zxing-cpp,
# split over all cores. A failing seed is printed with what went wrong, ready to
# become a payload of mark/qr/tests/qr_code_test.cpp; the run fails when any does.
#   scripts/qr_sweep.sh [count] [first]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-100000}
first=${2:-0}
build="$root/build/differential"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kolvo_mark_tests
jobs=$(nproc)
source "$root/scripts/seed_shards.sh"
out="$build/qr_sweep"
status=0
run_seed_shards "$build/mark/kolvo_mark_tests" EncodeQrRange.SeedsFromTheEnvironment KOLVO_QR_SEEDS \
  "$first" "$count" "$jobs" "$out" || status=1
grep -h -A4 "^seed " "$out"/*.log || true
grep -h "seeds from" "$out"/*.log
exit $status
