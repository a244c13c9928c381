#!/bin/sh
# `kolvo --server --port 0` as a user runs it: the port read from the
# listening line, /health and the API document over curl, Ctrl+C (SIGINT) by
# pid, the stopping line and exit status 0; a host name in KOLVO_HOST fails
# the start with its sentence and exit status 1.
set -u
kolvo="$1"
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- server's standard error:" >&2
  cat "$work/err" >&2 2>/dev/null
  exit 1
}

export HOME="$work/home"
unset USERPROFILE KOLVO_LIBRARY KOLVO_CONFIG KOLVO_HOST
mkdir -p "$HOME"

"$kolvo" --server --port 0 2>"$work/err" &
pid=$!
port=""
i=0
while [ $i -lt 1200 ]; do
  port=$(sed -n 's|^kolvo-server listening on http://localhost:\([0-9][0-9]*\)$|\1|p' "$work/err")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the server ended before listening"
  sleep 0.1
  i=$((i + 1))
done
[ -n "$port" ] || fail "no listening line within 120 s"
[ "$port" -gt 0 ] || fail "port 0 in the listening line"

health=$(curl --noproxy '*' -sS --max-time 30 "http://127.0.0.1:$port/health") || fail "curl /health"
[ "$health" = "ok" ] || fail "/health answered '$health'"
curl --noproxy '*' -sS --max-time 30 -o "$work/openapi.json" "http://localhost:$port/openapi.json" || fail "curl /openapi.json"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d.get("openapi") != "3.0.3")' "$work/openapi.json" ||
  fail "/openapi.json is not the OpenAPI 3.0.3 document"
status=$(curl --noproxy '*' -sS --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/asyncapi.json")
[ "$status" = "200" ] || fail "/asyncapi.json answered $status"

# The whole route table behind the safety layer: the catalog answers the
# shipped products, a page from a foreign origin is refused, a wrong method is 405.
status=$(curl --noproxy '*' -sS --max-time 30 -o "$work/body" -w '%{http_code}' "http://127.0.0.1:$port/products")
[ "$status" = "200" ] || fail "GET /products answered $status"
grep -q '^\[{"id":"' "$work/body" || fail "GET /products answered $(head -c 200 "$work/body")"

# A design opened, read in full and compact, and closed.
status=$(curl --noproxy '*' -sS --max-time 30 -o "$work/design" -w '%{http_code}' -X POST "http://127.0.0.1:$port/designs")
[ "$status" = "201" ] || fail "POST /designs answered $status"
id=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["revision"] == 0 and d["stocks"][0]["id"] == "stock-1"; print(d["id"])' "$work/design") ||
  fail "POST /designs answered $(cat "$work/design")"
for query in "" "?compact=true"; do
  status=$(curl --noproxy '*' -sS --max-time 30 -o "$work/read" -w '%{http_code}' "http://127.0.0.1:$port/designs/$id$query")
  [ "$status" = "200" ] || fail "GET /designs/$id$query answered $status"
  cmp -s "$work/read" "$work/design" || fail "GET /designs/$id$query differs from the created design"
done
status=$(curl --noproxy '*' -sS --max-time 30 -o /dev/null -w '%{http_code}' -X DELETE "http://127.0.0.1:$port/designs/$id")
[ "$status" = "204" ] || fail "DELETE /designs/$id answered $status"
status=$(curl --noproxy '*' -sS --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/designs/$id")
[ "$status" = "404" ] || fail "GET /designs/$id after its close answered $status"
status=$(curl --noproxy '*' -sS --max-time 30 -o /dev/null -w '%{http_code}' -H 'Origin: http://evil.example' \
  "http://127.0.0.1:$port/health")
[ "$status" = "403" ] || fail "a foreign Origin answered $status"
allow=$(curl --noproxy '*' -sS --max-time 30 -o /dev/null -D - -X DELETE "http://127.0.0.1:$port/packs" |
  tr -d '\r' | sed -n 's/^[Aa]llow: //p')
[ "$allow" = "GET,HEAD,PUT" ] || fail "DELETE /packs allowed '$allow'"

kill -INT "$pid"
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 600 ]; do
  sleep 0.1
  i=$((i + 1))
done
kill -0 "$pid" 2>/dev/null && fail "still running 60 s after SIGINT"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit status $code after SIGINT"
grep -qx "Stopping kolvo-server on port $port" "$work/err" || fail "no stopping line"

KOLVO_HOST=localhost "$kolvo" --server --port 0 2>"$work/err"
code=$?
[ "$code" -eq 1 ] || fail "exit status $code for a host name"
grep -qx "the host must be an IP address, got: localhost" "$work/err" || fail "no host sentence"
echo "server mode: ok"
