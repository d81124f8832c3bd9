#!/usr/bin/env bash
# csv --format influx into a real InfluxDB (Debian's influxdb, on 127.0.0.1 in a folder of
# its own) through its HTTP /write, queried back: the count and mean of the values and the
# first and last time must be those of quality --by all and of csv.
#   influx_test.sh TOOL SIMULATOR
set -euo pipefail
tool=$1
sim=$2
influxd=$(command -v influxd || true)
[ -x /usr/bin/influxd ] && influxd=/usr/bin/influxd
if [ -z "$influxd" ]; then
  echo "SKIP: influxd not found (scripts/deps.sh installs influxdb)"
  exit 77
fi

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Two free-looking ports; another try with others when the server does not come up.
start_server() {
  local http=$1 rpc=$2
  cat >"$work/influxdb.conf" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc"
[meta]
  dir = "$work/meta"
[data]
  dir = "$work/data"
  wal-dir = "$work/wal"
  query-log-enabled = false
[http]
  bind-address = "127.0.0.1:$http"
  log-enabled = false
[monitor]
  store-enabled = false
[continuous_queries]
  enabled = false
CONF
  "$influxd" run -config "$work/influxdb.conf" >"$work/influxd.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    if curl -sf -o /dev/null "http://127.0.0.1:$http/ping"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  return 1
}
url=""
for _ in 1 2 3 4 5; do
  http=$((20000 + RANDOM % 20000))
  if start_server "$http" $((http + 1)); then
    url="http://127.0.0.1:$http"
    break
  fi
done
[ -n "$url" ] || { echo "FAIL: influxd did not start"; cat "$work/influxd.log"; exit 1; }

# A day across the clocks going forward, with faulty lines, overlapped by a later log.
export TZ=Europe/Berlin
"$sim" --write-log "$work/a.txt" --start "30.03.2024 12:00:00" --seed 3 --lines 86400 --bad 0.01
"$sim" --write-log "$work/b.txt" --start "31.03.2024 12:00:00" --seed 4 --lines 7200
"$tool" csv --format influx --tag site=test "$work/a.txt" "$work/b.txt" >"$work/lines" 2>/dev/null
"$tool" csv "$work/a.txt" "$work/b.txt" >"$work/csv" 2>/dev/null
"$tool" quality --csv --by all "$work/a.txt" "$work/b.txt" >"$work/quality" 2>/dev/null

curl -sf -XPOST "$url/query" --data-urlencode "q=CREATE DATABASE tavrolin" >/dev/null
curl -sf -XPOST "$url/write?db=tavrolin&precision=ns" --data-binary @"$work/lines" ||
  { echo "FAIL: /write refused the lines"; exit 1; }

# The values of the first row of a query's answer, comma-separated.
query() {
  curl -sf -G "$url/query" --data-urlencode "db=tavrolin" --data-urlencode "epoch=s" \
    --data-urlencode "q=$1" | sed -n 's/.*"values":\[\[\([^]]*\)\]\].*/\1/p'
}
stats=$(query "SELECT count(frequency_hz), mean(frequency_hz) FROM grid_frequency WHERE site='test'")
first=$(query "SELECT first(frequency_hz) FROM grid_frequency" | cut -d, -f1)
last=$(query "SELECT last(frequency_hz) FROM grid_frequency" | cut -d, -f1)

count=$(echo "$stats" | cut -d, -f2)
mean=$(printf '%.6f' "$(echo "$stats" | cut -d, -f3)")
# quality's columns: period,values,gaps_s,overlaps_s,mean_hz,...
want_count=$(sed -n 2p "$work/quality" | cut -d, -f2)
want_mean=$(sed -n 2p "$work/quality" | cut -d, -f5)
want_first=$(date -d "$(sed -n 2p "$work/csv" | cut -d, -f1)" +%s)
want_last=$(date -d "$(tail -n 1 "$work/csv" | cut -d, -f1)" +%s)
lines=$(($(wc -l <"$work/csv") - 1))

failed=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1 $2"; else echo "FAIL: $1 is $2 in InfluxDB, $3 by the tool"; failed=1; fi
}
check count "$count" "$want_count"
check "count of csv lines" "$count" "$lines"
check mean "$mean" "$want_mean"
check "first time" "$first" "$want_first"
check "last time" "$last" "$want_last"
exit $failed
