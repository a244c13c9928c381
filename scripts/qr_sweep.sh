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
chunk=$(( (count + jobs - 1) / jobs ))
out="$build/qr_sweep"
rm -rf "$out" && mkdir -p "$out"
pids=()
for ((k = 0; k < jobs; ++k)); do
  start=$(( first + k * chunk ))
  n=$(( chunk < first + count - start ? chunk : first + count - start ))
  (( n > 0 )) || break
  KOLVO_QR_SEEDS="$start:$n" "$build/mark/kolvo_mark_tests" \
    --gtest_filter=EncodeQrRange.SeedsFromTheEnvironment >"$out/$k.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
grep -h -A4 "^seed " "$out"/*.log || true
grep -h "seeds from" "$out"/*.log
exit $status
