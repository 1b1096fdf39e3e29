#!/usr/bin/env bash
# Runs every command-line case under a cases folder and compares what larkbench printed with what
# the case expects.
#
# A case is a folder holding:
#   args     the arguments, one per line (the plugin path among them, relative to the case)
#   *.lua    the plugin files of the folder the run loads (or a sub-folder of them)
#   stdout   the expected standard output
#   stderr   the expected error stream (absent: nothing)
#   status   the expected exit status (absent: 0)
#   setup    a bash script run first, in a fresh copy of the case folder, to make what git
#            cannot hold (a FIFO, a link to a device); larkbench then runs in that copy
#   stdout_to  a path that larkbench's standard output goes to instead (such as /dev/full);
#            the expected stdout is then what was captured: nothing
# A folder without an args file is no case: fixtures/ holds plugin folders several cases share.
# larkbench runs with the case folder as its working directory. Before comparing, the tick lines'
# timings ("tick 3 (0.04ms, ...") read "tick 3 (_ms, ...)", so do the times of the slow-pass
# line, and a line "@USAGE@" in an expected
# file stands for the whole usage text.
#
# Usage: run_cases.sh LARKBENCH CASES_DIR [CASE...]; UPDATE=1 rewrites the expected files.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cases=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" -h 2>"$tmp/usage" >/dev/null

normalise() {
  sed -E -e 's/^tick ([0-9]+) \([0-9.]+ms,/tick \1 (_ms,/' \
    -e 's/a pass took [0-9]+ms against a ([0-9]+ms) tick — (.*) used [0-9]+ms/a pass took _ms against a \1 tick — \2 used _ms/' "$1"
}
# Expands @USAGE@ lines in an expected file.
expand() {
  awk -v usage="$tmp/usage" '$0 == "@USAGE@" { while ((getline l < usage) > 0) print l; close(usage); next } { print }' "$1"
}

pass=0
fail=0
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in "$cases"/*/; do names+=("$(basename "$d")"); done
fi
for name in "${names[@]}"; do
  dir="$cases/$name"
  if [ ! -f "$dir/args" ]; then
    # Folders without an args file are shared fixtures when the whole folder is walked; a name
    # asked for by hand must be a case.
    if [ $# -gt 0 ]; then
      echo "FAIL $name (no such case: $dir/args is missing)"
      fail=$((fail + 1))
    fi
    continue
  fi
  mapfile -t args <"$dir/args"
  run_dir="$dir"
  if [ -f "$dir/setup" ]; then
    run_dir="$tmp/run/$name"
    rm -rf "$run_dir" && mkdir -p "$run_dir" && cp -R "$dir/." "$run_dir/"
    (cd "$run_dir" && bash ./setup) || { echo "FAIL $name (setup failed)"; fail=$((fail + 1)); continue; }
  fi
  out_to="$tmp/out"
  [ -f "$dir/stdout_to" ] && out_to=$(cat "$dir/stdout_to")
  # A loaded machine can stall a hook past its real 50ms budget, which no expected output holds:
  # such a run says nothing of the case, so it is run again (at most three times in all).
  for attempt in 1 2 3; do
    : >"$tmp/out"
    (cd "$run_dir" && "$bin" "${args[@]}" >"$out_to" 2>"$tmp/err" </dev/null)
    status=$?
    normalise "$tmp/out" >"$tmp/out.n"
    normalise "$tmp/err" >"$tmp/err.n"
    stalled=ran\ longer\ than\ its\ 50ms\ budget
    if grep -q "$stalled" "$tmp/out.n" "$tmp/err.n" && ! grep -q "$stalled" "$dir/stdout" 2>/dev/null; then
      continue
    fi
    break
  done
  if [ "${UPDATE:-0}" = 1 ]; then
    cp "$tmp/out.n" "$dir/stdout"
    if [ -s "$tmp/err.n" ]; then cp "$tmp/err.n" "$dir/stderr"; else rm -f "$dir/stderr"; fi
    if [ "$status" != 0 ]; then echo "$status" >"$dir/status"; else rm -f "$dir/status"; fi
  fi
  want_status=0
  [ -f "$dir/status" ] && want_status=$(cat "$dir/status")
  expand "$dir/stdout" >"$tmp/want.out"
  if [ -f "$dir/stderr" ]; then expand "$dir/stderr" >"$tmp/want.err"; else : >"$tmp/want.err"; fi
  ok=1
  if ! diff -u "$tmp/want.out" "$tmp/out.n" >"$tmp/diff.out"; then ok=0; fi
  if ! diff -u "$tmp/want.err" "$tmp/err.n" >"$tmp/diff.err"; then ok=0; fi
  if [ "$status" != "$want_status" ]; then ok=0; fi
  if [ $ok = 1 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL $name (exit $status, want $want_status)"
    sed 's/^/    /' "$tmp/diff.out" "$tmp/diff.err"
  fi
done
echo "$pass passed, $fail failed"
[ $fail = 0 ]
