# Sourced by the long sweeps: runs a test binary's seeded range test in
# several processes side by side.
#   run_seed_shards BINARY FILTER VARIABLE FIRST COUNT JOBS OUT [PREFIX...]
# Process k gets its share of the seeds FIRST … FIRST+COUNT−1 as
# VARIABLE=START:N, runs the tests FILTER names, writes OUT/k.log, and is
# started through PREFIX (more VARIABLE=VALUE settings, then a command such
# as nice -n 19) when given. Returns non-zero when any process fails.
run_seed_shards() {
  local bin=$1 filter=$2 variable=$3 first=$4 count=$5 jobs=$6 out=$7
  shift 7
  local chunk=$(( (count + jobs - 1) / jobs ))
  rm -rf "$out" && mkdir -p "$out"
  local pids=() k start n pid status=0
  for ((k = 0; k < jobs; ++k)); do
    start=$(( first + k * chunk ))
    n=$(( chunk < first + count - start ? chunk : first + count - start ))
    (( n > 0 )) || break
    env "$variable=$start:$n" "$@" "$bin" --gtest_filter="$filter" >"$out/$k.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
