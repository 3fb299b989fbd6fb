#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (locales: the locale sources from
# which a test generates a decimal-comma locale; clang and its libFuzzer runtime for
# scripts/fuzz.sh). As root it runs apt-get itself;
# otherwise it prints the apt-get line to run and fails.
set -euo pipefail
# libedit-dev: the shell's line editing.
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libedit-dev locales clang libclang-rt-14-dev)
# The print service (HTTP, its SQLite journal), the Python binding's tests, the packages and
# the Windows installer, the man pages, the browser test of the service's page, and strace
# for the serial port's low-latency test.
packages+=(libcpp-httplib-dev libsqlite3-dev python3 python3-pytest python3-jsonschema nsis lintian help2man
  chromium strace dpkg-dev fakeroot)
# The Windows COM server: the mingw-w64 cross compiler (posix thread model), widl and windres,
# the platform's IDL files (libwine-dev) and Wine's 32-bit runtime for its tests.
windows_packages=(g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 wine wine32:i386 libwine-dev:i386)
missing=()
for p in "${packages[@]}" "${windows_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  added_i386=no
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    added_i386=yes
  fi
  if [ "$added_i386" = yes ]; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  else
    apt-get install -y --no-install-recommends "${missing[@]}" || { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
  fi
else
  echo "Missing packages. Run as root:" >&2
  [[ " ${missing[*]} " == *":i386"* ]] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
