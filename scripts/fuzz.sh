#!/usr/bin/env bash
# Short bounded libFuzzer runs of every fuzz target (clang, ASan+UBSan): each target starts
# from its seed corpus and runs for FUZZ_SECONDS (default 10). A crash fails the script.
# The checkout stays as it was: the inputs a run finds go to build-fuzz/corpus/<target>
# (read again by the next run, with the seeds of fuzz/corpus/<target>), a crashing input to
# build-fuzz/artifacts/.
#   scripts/fuzz.sh [seconds]        (FPTR_JOBS: parallel build jobs, default the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-10}}
jobs=${FPTR_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DFPTR_FUZZ=ON -DFPTR_WERROR=ON -DFPTR_SANITIZE=address,undefined >/dev/null
targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
mkdir -p build-fuzz/artifacts build-fuzz/logs
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/logs/$t.log"
  echo "== $t (${seconds} s)"
  # New inputs are written to the first corpus folder only; the seeds are read, never written.
  build-fuzz/bin/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"$log" ||
    { tail -40 "$log"; echo "fuzz: $t failed; its input is in build-fuzz/artifacts/" >&2; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+ *DONE' "$log" | tr '\n' ' '  || true
  echo
done
