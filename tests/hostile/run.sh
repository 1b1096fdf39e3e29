#!/usr/bin/env bash
# Runs the table of hostile plugins and checks that each attack costs its plugin an error, never
# the host. Each row is a folder holding:
#   x.lua      the attacking plugin (the target, unless args says otherwise)
#   c.lua      a companion that draws one circle a tick; it must still be drawing on the last tick
#   args       the arguments (one per line; absent: --ticks 6 x.lua --with c.lua)
#   expect     extended regular expressions, one per line; each must match some line of the
#              output (stdout and stderr together): the attack's error, and "[x.lua] before",
#              which the attacker logs before it attacks, so lines printed before a fault are kept
#   setup      optional bash script run first in a copy of the row (for what git cannot hold)
#   stdout_to  optional path for standard output instead of capturing it (e.g. /dev/full)
#   status     optional expected exit status (absent: 0)
# The host survives every row: it exits with the row's status, never by a signal.
#
# With --measure it prints instead, per row, how far the attacker's slowest tick ran past the
# 50 ms budget, the peak memory of the whole process (GNU time's maximum resident set size) and
# the whole process's elapsed time, which shows the cost of rows that print no tick (a file
# refused at start-up, a load, a picture).
#
# Usage: run.sh LARKBENCH ROWS_DIR [--measure] [ROW...]
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
rows=$2
shift 2
measure=0
if [ "${1:-}" = --measure ]; then measure=1; shift; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$rows"/*/; do names+=("$(basename "$d")"); done
fi
pass=0
fail=0
[ $measure = 1 ] && printf '%-28s %10s %12s %10s\n' row "overrun" "peak memory" "process"
for name in "${names[@]}"; do
  src="$rows/$name"
  if [ ! -f "$src/x.lua" ] && [ ! -f "$src/args" ]; then
    echo "FAIL $name (no such row)"
    fail=$((fail + 1))
    continue
  fi
  dir="$tmp/$name"
  mkdir -p "$dir" && cp -R "$src/." "$dir/"
  if [ -f "$dir/setup" ]; then
    (cd "$dir" && bash ./setup) || { echo "FAIL $name (setup failed)"; fail=$((fail + 1)); continue; }
  fi
  if [ -f "$dir/args" ]; then mapfile -t args <"$dir/args"; else args=(--ticks 6 x.lua --with c.lua); fi
  out_to="$tmp/$name.out"
  : >"$out_to"
  [ -f "$dir/stdout_to" ] && out_to=$(cat "$dir/stdout_to")
  if [ $measure = 1 ]; then
    (cd "$dir" && /usr/bin/time -f '%M %e' -o "$tmp/$name.mem" "$bin" "${args[@]}" >"$out_to" 2>"$tmp/$name.err" </dev/null)
  else
    (cd "$dir" && "$bin" "${args[@]}" >"$out_to" 2>"$tmp/$name.err" </dev/null)
  fi
  status=$?
  if [ $measure = 1 ]; then
    worst=$(grep -oE '^tick [0-9]+ \([0-9.]+ms' "$tmp/$name.out" | grep -oE '[0-9.]+ms' | tr -d ms | sort -g | tail -1)
    over=$(awk -v w="${worst:-0}" 'BEGIN { o = w - 50; if (o < 0) o = 0; printf "%.1fms", o }')
    # GNU time writes a line of its own before the figures when the command exits non-zero.
    mem=$(tail -n 1 "$tmp/$name.mem" 2>/dev/null | awk '{ printf "%.0f MiB", $1 / 1024 }')
    took=$(tail -n 1 "$tmp/$name.mem" 2>/dev/null | awk '{ printf "%.2fs", $2 }')
    printf '%-28s %10s %12s %10s\n' "$name" "$over" "$mem" "$took"
    continue
  fi
  want=0
  [ -f "$dir/status" ] && want=$(cat "$dir/status")
  cat "$tmp/$name.out" "$tmp/$name.err" >"$tmp/$name.all"
  problems=()
  [ "$status" = "$want" ] || problems+=("exit $status, want $want")
  while IFS= read -r pattern; do
    [ -z "$pattern" ] && continue
    grep -qE -- "$pattern" "$tmp/$name.all" || problems+=("no line matches: $pattern")
  done <"$dir/expect"
  if [ -f "$dir/c.lua" ] && [ "$want" = 0 ]; then
    last=$(grep -E '^  \(with c\.lua: ' "$tmp/$name.all" | tail -1)
    case "$last" in
      "  (with c.lua: 1 draw call(s))") ;;
      *) problems+=("the companion stopped drawing: ${last:-no companion line}") ;;
    esac
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL $name"
    printf '    %s\n' "${problems[@]}"
    head -c 4000 "$tmp/$name.all" | sed 's/^/    | /'
  fi
done
[ $measure = 1 ] && exit 0
echo "$pass passed, $fail failed"
[ $fail = 0 ]
