#!/usr/bin/env bash
# larkbench test's report, end to end: every assertion form failing (plain and negated), a test
# that raises, one that runs out of time, one that passes and one pending print exactly
# expected_stdout with status 1; a file that does not load prints its error on the error stream
# with status 2; a test's print reaches the error stream only. Usage: run.sh LARKBENCH
set -u
bin=$1
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
"$bin" test --test-timeout 2 forms_test.lua >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] || { echo "forms_test.lua: status $status, want 1"; fail=1; }
diff -u expected_stdout "$tmp/out" || fail=1
[ -s "$tmp/err" ] && { echo "forms_test.lua wrote to the error stream:"; cat "$tmp/err"; fail=1; }
"$bin" test broken_test.lua >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 2 ] || { echo "broken_test.lua: status $status, want 2"; fail=1; }
diff -u expected_broken_stderr "$tmp/err" || fail=1
printf '0 passed, 0 failed\n' | diff -u - "$tmp/out" || fail=1
# print in a test writes to the error stream, never into the report.
"$bin" test print_test.lua >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 0 ] || { echo "print_test.lua: status $status, want 0"; fail=1; }
printf 'ok prints\n1 passed, 0 failed\n' | diff -u - "$tmp/out" || fail=1
printf 'debug\t42\tnil\ttable\n' | diff -u - "$tmp/err" || fail=1
exit $fail
