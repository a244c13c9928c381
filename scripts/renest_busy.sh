#!/usr/bin/env bash
# The re-nest benchmark of two builds on a busy machine, not part of CI: BUSY
# processes that only spin (default 3) share the processors with it, and the
# two builds run one after the other, ROUNDS times (default 3), so that both
# meet the same load. Each round prints the load average beside every
# series' median and worst wall time and its processor time per edit
# (cpu_median_ms): an edit whose processor time exceeds what the free
# processors give in the wall time wanted cannot meet it once the machine
# is busy, however it is spread over threads.
#   scripts/renest_busy.sh OLD_BENCH NEW_BENCH [BUSY] [ROUNDS] [FILTER]
# OLD_BENCH and NEW_BENCH are job_nest_bench binaries (scripts/bench.sh builds
# one in build/bench/bench/); KOLVO_RENEST_CPUS pins everything to a list of
# processors (taskset's form, default every one this shell may use). FILTER
# is a benchmark filter (default every re-nest series).
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
old=$1
new=$2
busy=${3:-3}
rounds=${4:-3}
filter=${5:-BM_WorkshopRenestAfterWidth/}
for bin in "$old" "$new"; do
  [ -x "$bin" ] || { echo "not an executable: $bin" >&2; exit 2; }
done
cpus=${KOLVO_RENEST_CPUS:-$(taskset -pc $$ | sed 's/.*: //')}
out=$(mktemp -d)
spinners=()
stop() {
  [ ${#spinners[@]} -eq 0 ] || kill "${spinners[@]}" 2>/dev/null || true
  rm -rf "$out"
}
trap stop EXIT
for ((i = 0; i < busy; i++)); do
  taskset -c "$cpus" bash -c 'while :; do :; done' &
  spinners+=($!)
done
for ((r = 1; r <= rounds; r++)); do
  for side in old new; do
    bin=$old
    [ $side = new ] && bin=$new
    taskset -c "$cpus" "$bin" --benchmark_filter="$filter" --benchmark_format=json >"$out/$side.json" 2>/dev/null
    python3 - "$out/$side.json" "$side" "$r" "$busy" <<'PY'
import json, os, sys
path, side, round_, busy = sys.argv[1:]
runs = json.load(open(path))["benchmarks"]
print(f"round {round_} {side}: {busy} busy, load {os.getloadavg()[0]:.1f}")
for b in runs:
    name = b["name"].split("/")[1]
    if "error_message" in b:
        print(f"  {name:34} {b['error_message']}")
        continue
    print(f"  {name:34} median {b.get('median_ms', 0):6.1f} ms  worst {b.get('worst_ms', 0):6.1f} ms"
          f"  cpu {b.get('cpu_median_ms', 0):6.1f} ms  boards over scratch {b.get('boards_over_scratch', 0):.0f}")
PY
  done
done
