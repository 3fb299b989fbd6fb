#!/usr/bin/env bash
# The main job on a fresh machine: installs what the build needs (scripts/setup.sh), builds
# the host tool and runs its demo, which prints a sales receipt and an X report on the
# virtual fiscal printer. Arguments are passed on to `fptr demo`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target fptr >/dev/null
exec build/bin/fptr demo "$@"
