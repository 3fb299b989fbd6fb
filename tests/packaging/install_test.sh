#!/bin/sh
# Installs the build into a temporary root with cmake --install, builds the C example with
# pkg-config and the C++ example with find_package(fptr) against the installed files only, and
# runs both, and the Python example on the installed package, against fptr-sim.
#   install_test.sh BUILD_DIR SOURCE_DIR
#   install_test.sh --root ROOT SOURCE_DIR     the files are already under ROOT/usr (the
#                                               packages, unpacked by scripts/packages.sh)
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if [ "$1" = --root ]; then
  build=
  cp -a "$2/usr" "$root/usr"
  source=$(cd "$3" && pwd)
else
  build=$(cd "$1" && pwd)
  source=$(cd "$2" && pwd)
  cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1 || { cat "$root/install.log"; exit 1; }
fi

# C, with pkg-config.
pc=$(find "$root" -name fptr.pc)
[ -n "$pc" ] || { echo "no fptr.pc installed"; exit 1; }
libdir=$(dirname "$(dirname "$pc")")
export PKG_CONFIG_PATH=$(dirname "$pc")
flags=$(pkg-config --cflags --libs fptr)
cc -Wall -Werror -o "$root/print_receipt_c" "$source/examples/print_receipt.c" $flags
# C++, with the CMake package.
mkdir -p "$root/cpp"
cat >"$root/cpp/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(print_receipt CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(fptr REQUIRED)
add_executable(print_receipt_cpp $source/examples/print_receipt.cpp)
target_link_libraries(print_receipt_cpp PRIVATE fptr::fptr)
CMAKE
cmake -S "$root/cpp" -B "$root/cpp/build" -DCMAKE_PREFIX_PATH="$root/usr" >"$root/cpp.log" 2>&1 &&
  cmake --build "$root/cpp/build" >>"$root/cpp.log" 2>&1 || { cat "$root/cpp.log"; exit 1; }

# Nothing of the build tree is used from here on: the installed library and package only.
export LD_LIBRARY_PATH="$libdir"
export PYTHONPATH="$root/usr/lib/python3/dist-packages"
unset FPTR_LIBRARY
if [ -n "$build" ] && ldd "$root/print_receipt_c" | grep -q "$build"; then echo "the C example links the build tree"; exit 1; fi
run="sh $source/tests/api/run_example.sh $root/usr/bin/fptr-sim"
$run Bread "$root/print_receipt_c"
$run Milk "$root/cpp/build/print_receipt_cpp"
$run Coffee python3 "$source/examples/print_receipt.py"
echo "installed: the C (pkg-config), C++ (find_package) and Python examples printed their receipts"
