#!/usr/bin/env bash
# The deadline timer's signals cut the host's system calls short; each must still complete.
#   slow_pipe  standard output is a pipe read slowly, while the timer runs: every byte arrives, in
#              order, the same bytes as a run into a file
#   realtime   --realtime sleeps between ticks, the timer still running from each hook: the plugin
#              still sees each tick at least 50 ms after the one before
# Usage: run.sh LARKBENCH CASE
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
case "$2" in
  slow_pipe)
    # Each tick's hook arms the timer, which runs on for a few milliseconds after it, while the
    # tick's 1000 op lines, more than a pipe holds, are written.
    cat >x.lua <<'LUA'
function on_tick()
  for i = 1, 1000 do draw.circle(i, i, 1) end
end
LUA
    "$bin" --virtual-time --ticks 4 x.lua >want.txt 2>&1 || { echo "the run into a file failed"; exit 1; }
    "$bin" --virtual-time --ticks 4 x.lua 2>&1 | (sleep 1; cat) >got.txt
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || { echo "the run into a slow pipe exited $status"; exit 1; }
    cmp -s want.txt got.txt || { echo "the slow pipe's output differs"; diff want.txt got.txt | head; exit 1; }
    [ "$(grep -c '^  circle' got.txt)" = 4000 ] || { echo "the ops are missing"; exit 1; }
    ;;
  realtime)
    # Each tick's now() is at least 50 ms after the one before, sleeps cut short or not.
    cat >x.lua <<'LUA'
local last, short = nil, 0
function on_tick()
  local t = now()
  if last and t - last < 0.05 then short = short + 1 end
  last = t
end
function on_unload() log("short gaps: %d", short) end
LUA
    out=$("$bin" --realtime --ticks 8 x.lua 2>&1) || { echo "the run failed"; exit 1; }
    grep -q 'short gaps: 0' <<<"$out" || { echo "a tick came early:"; grep 'short gaps' <<<"$out"; exit 1; }
    ;;
  *) echo "no such case: $2"; exit 2 ;;
esac
echo "$2 passed"
