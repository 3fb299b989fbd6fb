#!/usr/bin/env bash
# The main job on a fresh machine: installs what the build needs (scripts/setup.sh), builds
# the host tool and the virtual fiscal printer (build/bin/fptr, build/bin/fptr-sim) and runs
# the demo, which prints a sales receipt and an X report on the virtual fiscal printer.
# Arguments are passed on to `fptr demo`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --demo
jobs=${FPTR_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target fptr fptr-sim >build/demo-build.log 2>&1 || { cat build/demo-build.log; exit 1; }
exec build/bin/fptr demo "$@"
