#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (cmake -DLARKBENCH_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++),
# two at a time, and prints per target the executions, the coverage (libFuzzer's cov and ft
# counts), the corpus size and the findings; for the plugin target also the worst overrun of a
# call past its budget.
#
# Usage: fuzz/run.sh (--runs N | --time SECONDS) [--jobs J] BUILD_DIR [TARGET...]
#   --runs N        N executions per target, with a fixed seed, from the committed seeds alone
#                   (what CI runs; new inputs go to a scratch folder that is removed)
#   --time SECONDS  that long per target, with a random seed; new inputs are kept in
#                   BUILD_DIR/fuzz-work/TARGET and grow the corpus of the next run
#   --jobs J        targets run at once (2)
# Each target starts from fuzz/corpus/TARGET with the dictionary fuzz/TARGET.dict when there is
# one. A crash, leak, time-out or sanitizer report stops that target; the input is kept in
# BUILD_DIR/fuzz-findings/TARGET/ and named in the summary, and the script exits 1. The whole
# output of each target is in BUILD_DIR/fuzz-logs/TARGET.log.
set -u
here=$(cd "$(dirname "$0")" && pwd)
all=(flags format colour entrules terrain settings settings_decl keys plugin)

# The longest input each target is given, in bytes.
declare -A maxLen=(
  [flags]=1024 [format]=1024 [colour]=256 [entrules]=4096
  [terrain]=65536 [settings]=512 [settings_decl]=4096 [keys]=64 [plugin]=16384
)

mode="" amount="" jobs=2
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) mode=runs amount=$2; shift 2 ;;
    --time) mode=time amount=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ -z "$mode" ] || [ $# -lt 1 ]; then
  sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

mkdir -p "$build/fuzz-logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Shorter allocation stacks and a smaller quarantine than the defaults: a third more executions
# a second, and a report still shows where its memory came from.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=8:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target; its exit status is libFuzzer's.
run_one() {
  local t=$1 bin="$build/fuzz/fuzz_$1" work findings="$build/fuzz-findings/$1"
  if [ ! -x "$bin" ]; then
    echo "no fuzz target $bin (build it with --target lark_fuzz)" >"$build/fuzz-logs/$t.log"
    return 1
  fi
  mkdir -p "$findings"
  local args=(-timeout=10 -rss_limit_mb=2048 "-max_len=${maxLen[$t]:-4096}"
              "-artifact_prefix=$findings/" -print_final_stats=1)
  [ -f "$here/$t.dict" ] && args+=("-dict=$here/$t.dict")
  if [ "$mode" = runs ]; then
    work="$scratch/$t"
    args+=(-seed=1 "-runs=$amount")
  else
    work="$build/fuzz-work/$t"
    args+=("-max_total_time=$amount")
  fi
  mkdir -p "$work"
  local start=$SECONDS
  LARK_FUZZ_WORST="$findings/worst-overrun" "$bin" "${args[@]}" "$work" "$here/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1
  local status=$?
  echo "$((SECONDS - start)) $status" >"$scratch/$t.result"
  return $status
}

running=0
for t in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

failed=0
printf '%-13s %8s %12s %9s %7s %7s %6s  %s\n' target seconds executions "exec/s" cov ft corpus findings
for t in "${targets[@]}"; do
  log="$build/fuzz-logs/$t.log"
  read -r secs status <"$scratch/$t.result" 2>/dev/null || { secs=0 status=1; }
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  rate=$(grep -oE 'stat::average_exec_per_sec: +[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  corp=$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
  found="0"
  if [ "$status" != 0 ]; then
    failed=1
    unit=$(grep -oE 'Test unit written to .*' "$log" | sed 's/Test unit written to //' | tail -1)
    reason=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|invariant broken at [^ ]+|runtime error: .*|ALARM: .*|out-of-memory.*|deadly signal|no fuzz target .*' "$log")
    found="1: ${reason:-exit $status}${unit:+ -> $unit} (see $log)"
  fi
  printf '%-13s %8s %12s %9s %7s %7s %6s  %s\n' "$t" "$secs" "${execs:-?}" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  worst=$(grep -oE 'lark-overrun: [0-9.]+ ms \([a-z_ ]+\)' "$log" | sort -t' ' -k2 -g | tail -1)
  if [ -n "$worst" ]; then
    # The input is run again, three times: an overrun that came from the machine (a page-fault
    # storm, a stall) rather than from the input does not come back.
    file="$build/fuzz-findings/$t/worst-overrun"
    again=""
    for i in 1 2 3; do
      v=$("$build/fuzz/fuzz_$t" "$file" 2>&1 | grep -oE 'lark-overrun: [0-9.]+' | grep -oE '[0-9.]+$' |
          sort -g | tail -1)
      v=${v:-0}
      if [ -z "$again" ] || awk -v a="$v" -v b="$again" 'BEGIN { exit !(a < b) }'; then again=$v; fi
    done
    echo "          worst overrun past the budget: ${worst#lark-overrun: }; that input run again:" \
         "$again ms (the least of 3 runs); it is $file"
  fi
done
exit $failed
