#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs the ones named, or all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
# KOLVO_JOBS caps the compile jobs on a machine shared with other builds.
jobs="${KOLVO_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=OFF -DKOLVO_BENCH=ON >/dev/null
# The canvas and window benchmarks draw with GL into a window: without a
# display they run under Xvfb.
run() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -nocursor" "$@"
  else
    "$@"
  fi
}
if [ $# -eq 0 ]; then
  cmake --build "$build" -j "$jobs"
  for b in "$build"/bench/*_bench; do run "$b"; done
else
  cmake --build "$build" -j "$jobs" --target "$@"
  for name in "$@"; do run "$build/bench/$name"; done
fi
