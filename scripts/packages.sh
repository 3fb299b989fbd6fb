#!/usr/bin/env bash
# Makes the Debian packages of a build (CPack) and checks them with lintian. Every tag lintian
# still reports must be explained in packaging/debian/lintian-explained.txt ("tag: why").
#   scripts/packages.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
explained=packaging/debian/lintian-explained.txt
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
ls "$build"/*.deb
# lintian warns that it runs as root; the tags are what counts.
tags=$(lintian --tag-display-limit 0 "$build"/*.deb 2>/dev/null | grep -E '^[EWI]: ' || true)
unexplained=""
while IFS= read -r line; do
  [ -n "$line" ] || continue
  tag=$(sed -E 's/^[EWI]: [^ ]+ ([^ ]+).*/\1/' <<<"$line")
  grep -qE "^$tag:" "$explained" 2>/dev/null || unexplained+="$line"$'\n'
done <<<"$tags"
if [ -n "$unexplained" ]; then
  printf 'lintian tags without an explanation in %s:\n%s' "$explained" "$unexplained" >&2
  exit 1
fi
# The packages' own files are enough to build on: unpacked into a folder, the examples build
# against them and print on fptr-sim.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
for deb in "$build"/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
sh tests/packaging/install_test.sh --root "$unpacked" . >"$build/packages-install.log" 2>&1 ||
  { cat "$build/packages-install.log"; exit 1; }
echo "lintian: $(grep -c . <<<"$tags" || true) tag(s), each explained in $explained; the unpacked packages build and run the examples"
