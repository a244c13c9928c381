#!/usr/bin/env bash
# The catalog's long sweep (not part of CI): every product under the four
# stocks with many seeded random settings besides the defaults, presets,
# choices and bounds the CI run takes. One process per stock, each with its
# own seed range; every invalid piece, unwarned oversized piece and unclear
# refusal is printed with its settings, ready to become a case of the catalog
# tests; then every product's defaults over the stock form's thickness every
# 0.01 mm (KOLVO_THICKNESS_STEP in hundredths, 25 in CI). The run fails when
# there is any fault.
#   scripts/catalog_sweep.sh [random sets per product] [seed]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sets=${1:-200}
seed=${2:-1}
build="$root/build/sweep"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVO_TESTS=ON >/dev/null
cmake --build "$build" -j "${KOLVO_SWEEP_JOBS:-4}" --target kolvo_product_tests
out="$build/catalog_sweep"
source "$root/scripts/stock_runs.sh"
status=0
run_stock_sweeps "$build/product/kolvo_product_tests" Stocks/CatalogSweep.DISABLED_NoInvalidPieceAndOnlyClearRefusals "$sets" "$seed" "$out" || status=1
KOLVO_THICKNESS_STEP=${KOLVO_THICKNESS_STEP:-1} "$build/product/kolvo_product_tests" \
  --gtest_filter=CatalogThickness.EveryProductAtItsDefaultsBuildsOrSaysWhyOnEveryThickness >"$out/thickness.log" 2>&1 ||
  status=1
grep -h "Failure\|^  \|refuses with\|guard refuses\|unwarned\|built, \|builds$" "$out"/*.log || true
exit $status
