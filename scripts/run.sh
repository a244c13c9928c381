#!/usr/bin/env bash
# Sets everything up, builds the program and runs it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kolvo
exec "$build/app/kolvo" "$@"
