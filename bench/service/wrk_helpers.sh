# Shared by the service benchmark scripts (sourced): reading the service's JSON and wrk's output.

json_field() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }
json_list() { sed -n "s/.*\"$1\":\\[\\([^]]*\\)\\].*/\\1/p" | tr -d '"'; }

# wrk output -> "req/s p50 p99 failed" (failed: non-2xx answers and socket errors)
summarise() {
  awk '/Requests\/sec/ {rps=$2}
       /^ +50%/ {p50=$2} /^ +99%/ {p99=$2}
       /Non-2xx or 3xx responses/ {bad+=$NF}
       /Socket errors/ {gsub(",", ""); bad+=$4+$6+$8+$10}
       END {printf "%s %s %s %d\n", rps, p50, p99, bad}'
}
