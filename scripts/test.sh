#!/usr/bin/env bash
# Runs every test on a fresh machine: installs missing packages, configures,
# builds and runs the tests, builds the Windows COM server and tests it under Wine,
# then repeats the tests under ASan+UBSan and under TSan.
#   scripts/test.sh            everything
#   scripts/test.sh --quick    the plain build only
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${FPTR_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Runs a command with its output in a log file; shows the whole log only when it fails.
quietly() {   # log, command...
  local log=$1; shift
  "$@" >"$log" 2>&1 || { cat "$log"; echo "failed: $* (log: $log)" >&2; return 1; }
}

# ctest's output without the lines of tests that passed: the summary, skipped tests and the
# complete output of every failure remain.
without_passes() {
  sed -E '/^ *Start +[0-9]+: /d; /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$/d'
}

run_suite() {   # dir, sanitizer, ctest label regex
  local dir=$1 san=$2 labels=$3
  mkdir -p "$dir"
  quietly "$dir/configure.log" cmake -S . -B "$dir" -DFPTR_WERROR=ON -DFPTR_SANITIZE="$san"
  quietly "$dir/build.log" cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 ${labels:+-L "$labels"} 2>&1 | without_passes)
}

echo "== build and test (build/)"
run_suite build "" ""
[ "${1:-}" = "--quick" ] && exit 0
echo "== Debian packages and lintian (build/)"
quietly build/packages.log scripts/packages.sh build
tail -n 1 build/packages.log
echo "== Windows DLL under Wine (build-win32/)"
mkdir -p build-win32
quietly build-win32/configure.log cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DFPTR_WERROR=ON
quietly build-win32/build.log cmake --build build-win32 -j "$jobs"
quietly build-win32/wine.log tests/com/wine_tests.sh build-win32 build
tail -n 1 build-win32/wine.log
quietly build-win32/installer.log tests/com/installer_tests.sh build-win32 build
tail -n 1 build-win32/installer.log
echo "== ASan+UBSan (build-asan/)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan "address,undefined" ""
echo "== TSan (build-tsan/)"
TSAN_OPTIONS=halt_on_error=1 run_suite build-tsan "thread" "platform|device|core|fiscal|dataservices|simulator"
echo "== fuzz targets under libFuzzer, 10 s each (build-fuzz/)"
mkdir -p build-fuzz
quietly build-fuzz/fuzz.log scripts/fuzz.sh 10
# One line a target: its name and the executions and memory of its run.
sed -n '/^== fuzz_/{N;s/\n/ /;p;}' build-fuzz/fuzz.log
echo "== all tests passed"
