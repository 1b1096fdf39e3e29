#!/usr/bin/env bash
# Whole runs of larkbench beside the bare interpreter doing the same work, in interleaved rounds:
#
#   100,000 ticks   larkbench --ticks 100000 on ten_ops/ten_ops.lua (ten draw calls a tick),
#                   output to /dev/null, against `luajit -joff ticks_bare.lua` running the same
#                   plugin and writing the very same bytes; CPU time (user + system)
#   start-up        larkbench on the same plugin (3 ticks), against `luajit -joff -e ''`; wall
#                   time
#
# Each round runs the limit and then larkbench, back to back; a round's ratio is larkbench /
# limit, and what is printed is the median of the rounds' ratios with the lowest and highest.
# Before the rounds the two outputs of the long run are compared byte for byte (the tick lines'
# timings aside), so the yardstick is known to write what larkbench writes.
#
# With --scale it prints instead the peak memory (GNU time's maximum resident set size) from
# 1,000 to 1,000,000 ticks, and the time a tick costs with 0 to 8 companions beside the target.
#
# Usage: cli_ratios.sh LARKBENCH [ROUNDS]   (ROUNDS: at least 10, default 11)
#        cli_ratios.sh LARKBENCH --scale
set -euo pipefail
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
plugin=$here/ten_ops/ten_ops.lua
bare=$here/ticks_bare.lua
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for tool in luajit /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "cli_ratios.sh: $tool is not installed (scripts/bootstrap.sh installs it)" >&2; exit 2; }
done

# Runs "$@" with output to /dev/null; prints its CPU seconds (user + system, as GNU time reads
# them from the finished child).
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$tmp/cpu" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f\n", $1 + $2 }' "$tmp/cpu"
}

# Runs "$@" with output to /dev/null; prints its wall seconds.
wall_of() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.6f\n", a - b }'
}

# median / lowest / highest of the numbers on standard input
stats() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s %s\n", m, v[1], v[NR] }'; }

if [ "${2:-}" = --scale ]; then
  printf '%-12s %14s\n' ticks "peak memory"
  for n in 1000 10000 100000 1000000; do
    /usr/bin/time -f %M -o "$tmp/rss" "$bin" --ticks "$n" "$plugin" >/dev/null
    printf '%-12s %11s KiB\n' "$n" "$(cat "$tmp/rss")"
  done
  echo
  mkdir -p "$tmp/folder"
  cp "$plugin" "$tmp/folder/t.lua"
  for i in 1 2 3 4 5 6 7 8; do cp "$plugin" "$tmp/folder/c$i.lua"; done
  ticks=50000
  counts=(0 1 2 4 8)
  # The counts take turns within each round, so a drift of the machine's speed reaches them all.
  for r in 1 2 3 4 5 6 7; do
    for n in "${counts[@]}"; do
      with=""
      for ((i = 1; i <= n; i++)); do with="$with${with:+,}c$i.lua"; done
      cpu_of "$bin" --ticks $ticks "--with=$with" "$tmp/folder/t.lua" >>"$tmp/with$n"
    done
  done
  printf '%-12s %14s %16s\n' companions "µs a tick" "µs a companion"
  base=""
  for n in "${counts[@]}"; do
    med=$(stats <"$tmp/with$n" | cut -d' ' -f1)
    us=$(awk -v s="$med" -v t=$ticks 'BEGIN { printf "%.2f", s / t * 1e6 }')
    [ -z "$base" ] && base=$us
    per=""
    [ "$n" -gt 0 ] && per=$(awk -v u="$us" -v b="$base" -v n="$n" 'BEGIN { printf "%.2f", (u - b) / n }')
    printf '%-12s %14s %16s\n' "$n" "$us" "$per"
  done
  exit 0
fi

rounds=${2:-11}
[ "$rounds" -ge 10 ] || rounds=10

# The yardstick must write what larkbench writes.
norm() { sed -E 's/^tick ([0-9]+) \([0-9.]+ms,/tick \1 (_ms,/'; }
(cd "$here/ten_ops" && "$bin" --ticks 1000 ten_ops.lua) | norm >"$tmp/lark.out"
(cd "$here/ten_ops" && luajit -joff "$bare" ten_ops.lua 1000) | norm >"$tmp/bare.out"
if ! cmp -s "$tmp/lark.out" "$tmp/bare.out"; then
  echo "cli_ratios.sh: ticks_bare.lua does not write what larkbench writes:" >&2
  diff "$tmp/bare.out" "$tmp/lark.out" | head -20 >&2
  exit 1
fi

cd "$here/ten_ops"
: >"$tmp/long"
: >"$tmp/start"
for ((r = 0; r < rounds; r++)); do
  l=$(cpu_of luajit -joff "$bare" ten_ops.lua 100000)
  p=$(cpu_of "$bin" --ticks 100000 ten_ops.lua)
  echo "$l $p" >>"$tmp/long"
  for k in 1 2; do  # start-up is short: two pairs a round
    l=$(wall_of luajit -joff -e '')
    p=$(wall_of "$bin" ten_ops.lua)
    echo "$l $p" >>"$tmp/start"
  done
done

row() {  # name limit-name goal unit scale file
  local lim proj ratio
  lim=$(awk '{ print $1 }' "$6" | stats)
  proj=$(awk '{ print $2 }' "$6" | stats)
  ratio=$(awk '$1 > 0 { print $2 / $1 }' "$6" | stats)
  awk -v n="$1" -v ln="$2" -v g="$3" -v u="$4" -v s="$5" -v l="$lim" -v p="$proj" -v q="$ratio" 'BEGIN {
    split(l, L, " "); split(p, P, " "); split(q, Q, " ")
    met = Q[1] <= g ? "met" : "MISSED"
    printf "%-34s %-28s %8.1f%s %8.1f%s   %5.2fx [%.2f, %.2f]   %.1fx %s\n", n, ln, L[1] * s, u, P[1] * s, u, Q[1], Q[2], Q[3], g, met
  }'
}
echo "$rounds interleaved rounds; ratio = larkbench / limit, median [lowest, highest]"
echo
printf '%-34s %-28s %10s %10s   %-22s %s\n' measure limit limit larkbench ratio goal
row "--ticks 100000, 10 ops a tick" "luajit -joff ticks_bare.lua" 1.0 ms 1000 "$tmp/long"
row "larkbench x.lua, 3 ticks (wall)" "luajit -joff -e ''" 1.5 ms 1000 "$tmp/start"
