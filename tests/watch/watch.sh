#!/usr/bin/env bash
# larkbench --watch on the command line. The watch runs a plugin once; one change of that file
# brings one rerun with the new text; a new file with a syntax error brings a rerun that prints
# the error, and the watch goes on; SIGINT (what Ctrl-C sends) ends it with status 0. The whole
# test is over in at most 30 seconds whatever larkbench does: a watchdog kills the watch then.
#
# Usage: watch.sh LARKBENCH
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tmp=$(mktemp -d)
pid=
dog=
cleanup() {
  [ -n "$dog" ] && kill "$dog" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- what the watch printed:"
  cat "$tmp/out"
  exit 1
}

mkdir "$tmp/plugins"
printf 'function on_tick() draw.text(0, 0, "one") end\n' >"$tmp/plugins/a.lua"
"$bin" --ticks 1 --watch "$tmp/plugins/a.lua" >"$tmp/out" 2>&1 </dev/null &
pid=$!
(sleep 30 && kill -KILL "$pid") 2>/dev/null &
dog=$!

# Waits up to 10 seconds for a line of the output that holds the text.
await() {
  for _ in $(seq 100); do
    grep -qF -- "$1" "$tmp/out" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the watch ended while waiting for: $1"
    sleep 0.1
  done
  fail "no line holds: $1"
}
runs() { grep -c 'larkbench --watch: run [0-9]* ended' "$tmp/out"; }

await "larkbench --watch: run 1 ended with status 0; watching $tmp/plugins for changes to its .lua files (Ctrl-C ends the watch)"
grep -qF '  text           0,0 FFFFFFFF "one"' "$tmp/out" || fail "the first run did not draw"

# One change of the file: one rerun, which draws the new text.
printf 'function on_tick() draw.text(0, 0, "two") end\n' >"$tmp/plugins/a.lua"
await "larkbench --watch: run 2 ended with status 0"
grep -qF '  text           0,0 FFFFFFFF "two"' "$tmp/out" || fail "the rerun did not draw the new text"
# Longer than a burst can last: a second rerun for the same change would show by now.
sleep 1.5
[ "$(runs)" = 2 ] || fail "one change brought $(($(runs) - 1)) reruns"

# A change of a file that is no plugin brings none.
echo notes >"$tmp/plugins/notes.txt"
sleep 1
[ "$(runs)" = 2 ] || fail "a change of notes.txt brought a rerun"

# A new plugin file with a syntax error: the rerun prints the error, the watch goes on.
printf 'function on_tick(\n' >"$tmp/plugins/b.lua"
await "larkbench --watch: run 3 ended with status 0"
grep -qF '· plugins: b.lua FAILED to load: b.lua:' "$tmp/out" || fail "the syntax error was not printed"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the watch ended after the syntax error"

# The target itself broken: that run fails, the watch still goes on.
printf 'function on_tick(\n' >"$tmp/plugins/a.lua"
await "larkbench --watch: run 4 ended with status 1"
grep -qF 'a.lua failed to load:' "$tmp/out" || fail "the target's failure was not printed"
kill -0 "$pid" 2>/dev/null || fail "the watch ended after a failing run"

# Ctrl-C ends the watch with status 0.
kill -INT "$pid"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "the watch ended with status $status after SIGINT"
tail -n 1 "$tmp/out" | grep -qxF 'larkbench --watch: stopped' || fail "no closing line"
if grep -q $'\x1b' "$tmp/out"; then fail "the screen was cleared into a file"; fi
echo "PASS"
