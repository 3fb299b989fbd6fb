#!/usr/bin/env bash
# Installs the Debian packages a job needs. As root it runs apt-get itself (apt-get update
# only when a package cannot be found otherwise; nothing already installed is upgraded on
# purpose); otherwise it prints the apt-get line to run and fails.
#   scripts/setup.sh --demo      what scripts/demo.sh needs: the build of fptr and fptr-sim
#   scripts/setup.sh --windows   the Windows toolchain alone (the i386 architecture, mingw-w64, Wine)
#   scripts/setup.sh             everything scripts/test.sh needs: all of the above and the test tools
set -euo pipefail
# The build of the host tool and the virtual printer (the configuration step reads the test
# framework too). libedit-dev: the shell's line editing; cpp-httplib and SQLite: the print
# service inside fptr.
demo_packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libedit-dev
  libcpp-httplib-dev libsqlite3-dev)
# The tests: locales (the locale sources from which a test generates a decimal-comma locale),
# clang and its libFuzzer runtime for scripts/fuzz.sh; the Python binding's tests, the packages and the Windows installer, the man pages,
# the browser test of the service's page, and strace for the serial port's low-latency test.
test_packages=(locales clang libclang-rt-14-dev
  python3 python3-pytest python3-jsonschema nsis lintian help2man
  chromium strace dpkg-dev fakeroot)
# The Windows COM server: the mingw-w64 cross compiler (posix thread model), widl and windres,
# the platform's IDL files (libwine-dev) and Wine's 32-bit runtime for its tests.
windows_packages=(g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 wine wine32:i386 libwine-dev:i386)

case "${1:-}" in
  --demo) wanted=("${demo_packages[@]}") ;;
  --windows) wanted=("${windows_packages[@]}") ;;
  "") wanted=("${demo_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--demo|--windows]" >&2; exit 2 ;;
esac
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Only a package of another architecture needs that architecture added.
needs_i386=no
[[ " ${missing[*]} " == *":i386"* ]] && needs_i386=yes
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_install() { apt-get install -y --no-install-recommends "${missing[@]}"; }
  if [ "$needs_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt-get update
    apt_install
  else
    apt_install || { apt-get update && apt_install; }
  fi
else
  echo "Missing packages. Run as root:" >&2
  [ "$needs_i386" = yes ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
  echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
