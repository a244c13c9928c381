#!/usr/bin/env bash
# The text parameters' long sweep (CI sends every parameter one text of every
# script): each text parameter of every product, alone on an item, through
# the real server and a folder export with each kind of text on its own and
# with 1,000 letters, in the sanitizer build. A text made otherwise than typed
# with no sentence, an export that fails for a letter, or a refusal that names
# neither the parameter nor the text fails the run.
#   scripts/text_sweep.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cmake --build "$build" -j "${KOLVO_SWEEP_JOBS:-4}" --target kolvo_server_route_tests
KOLVO_TEXT_SWEEP=all "$build/server/kolvo_server_route_tests" --gtest_filter='TextParameters.*'
