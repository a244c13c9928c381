#!/bin/sh
# A second opinion on the server's request rate: `kolvo --server` on a free
# port, wrk with 50 connections on 4 threads for 10 s against GET /health.
# Usage: scripts/bench_http.sh path/to/kolvo
set -eu
kolvo="$1"
command -v wrk >/dev/null || { echo "wrk is not installed" >&2; exit 1; }
work=$(mktemp -d)
HOME="$work" "$kolvo" --server --port 0 2>"$work/err" &
pid=$!
trap 'kill -INT $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
port=""
i=0
while [ -z "$port" ] && [ $i -lt 600 ]; do
  port=$(sed -n 's|^kolvo-server listening on http://localhost:\([0-9][0-9]*\)$|\1|p' "$work/err")
  sleep 0.1
  i=$((i + 1))
done
[ -n "$port" ] || { echo "the server did not start" >&2; cat "$work/err" >&2; exit 1; }
wrk -c50 -t4 -d10s "http://127.0.0.1:$port/health"
