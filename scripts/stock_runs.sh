# Sourced by the catalog's long sweeps: runs a test binary's per-stock
# sweep for each of the four stocks side by side, at the lowest priority.
#   run_stock_sweeps BINARY FILTER SETS SEED OUT
# Stock k runs the tests FILTER/k names with KOLVO_SWEEP_RANDOM=SETS and
# KOLVO_SWEEP_SEED=SEED and writes OUT/k.log. Returns non-zero when any
# stock's run fails.
run_stock_sweeps() {
  local bin=$1 filter=$2 sets=$3 seed=$4 out=$5
  rm -rf "$out" && mkdir -p "$out"
  local pids=() stock pid status=0
  for stock in 0 1 2 3; do
    KOLVO_SWEEP_RANDOM="$sets" KOLVO_SWEEP_SEED="$seed" nice -n 19 "$bin" --gtest_also_run_disabled_tests \
      --gtest_filter="$filter/$stock" >"$out/$stock.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
