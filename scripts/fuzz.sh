#!/usr/bin/env bash
# Short bounded libFuzzer runs of every fuzz target (clang, ASan+UBSan): each target starts
# from its seed corpus and runs for FUZZ_SECONDS (default 10). A crash fails the script.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-10}}
jobs=$(nproc 2>/dev/null || echo 2)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DFPTR_FUZZ=ON -DFPTR_WERROR=ON -DFPTR_SANITIZE=address,undefined >/dev/null
targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  echo "== $t (${seconds} s)"
  build-fuzz/bin/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/$t" 2>"$work/$t.log" || { tail -40 "$work/$t.log"; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+ *DONE' "$work/$t.log" | tr '\n' ' '  || true
  echo
done
