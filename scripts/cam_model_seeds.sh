#!/usr/bin/env bash
# The longer run of the CAM model scripts (not part of CI): N seeded edit
# scripts (default 20000) of 50 edits each in the stand-in's project model,
# their events applied through the client's reducers, each final state
# compared with the model's. A failing seed is printed with the model's state,
# ready to become a case of cam_client/tests/model_test.cpp.
#   scripts/cam_model_seeds.sh [count]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-20000}
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 5 --target kolvo_cam_client_tests
KOLVO_CAM_MODEL_SEEDS=$count "$build/cam_client/kolvo_cam_client_tests" --gtest_filter='ModelScripts.*'
