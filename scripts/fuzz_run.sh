#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for a given time, one after the other.
#   fuzz_run.sh BUILD_DIR SECONDS FINDINGS_DIR [HARNESS...]
# Each harness starts from its seed corpus fuzz/corpus/<harness>/ (kept in the
# repository, never written to) and adds what it learns to BUILD_DIR/corpus/<harness>/.
# A crash, leak, timeout (10 s) or allocation over 2 GB stops that harness; its input is
# left in FINDINGS_DIR as <harness>-crash-*, -leak-*, -timeout-* or -oom-*. Prints the
# executions and coverage of every harness and fails when any harness found something.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${1:?build folder}
seconds=${2:?seconds per harness}
findings=${3:?findings folder}
shift 3
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzzer.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
fi
mkdir -p "$findings"
failed=()
summary=()
for harness in "${harnesses[@]}"; do
  binary="$build/$harness"
  [ -x "$binary" ] || { echo "missing harness $binary" >&2; exit 2; }
  seeds="$root/fuzz/corpus/$harness"
  work="$build/corpus/$harness"
  mkdir -p "$work" "$seeds"
  log="$build/$harness.log"
  echo "== $harness: ${seconds}s"
  "$binary" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$harness-" \
    > "$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  summary+=("$(printf '%-24s %10s runs  cov %6s  ft %6s  status %s' "$harness" "${runs:-?}" \
    "${coverage:-?}" "${features:-?}" "$status")")
  if [ $status -ne 0 ]; then
    failed+=("$harness")
    echo "!! $harness stopped with status $status; input kept in $findings, log in $log" >&2
    grep -E 'ERROR|SUMMARY|invariant broken|Test unit written' "$log" | head -5 >&2
  fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
echo "fuzzing: no crash, leak, timeout or large allocation"
