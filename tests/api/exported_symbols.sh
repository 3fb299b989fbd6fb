#!/bin/sh
# The shared library exports only the public API: the C functions fptr_*, and the C++
# fptr::Printer, fptr::OposFiscalPrinter, fptr::ParseReceiptJson and fptr::ResultToJson; its
# SONAME is libfptr.so.1.
#   exported_symbols.sh LIBRARY
set -eu
lib=$1
if ! readelf -d "$lib" | grep -q 'SONAME.*\[libfptr\.so\.1\]'; then
  echo "$lib has no SONAME libfptr.so.1:"; readelf -d "$lib" | grep SONAME || true; exit 1
fi
symbols=$(nm -D --defined-only "$lib" | awk '{ print $3 }')
stray=$(printf '%s\n' "$symbols" | c++filt |
  grep -v -E '^(fptr_[a-z_]+|fptr::(Printer|OposFiscalPrinter)::[A-Za-z~]+\(|fptr::ParseReceiptJson\(|fptr::ResultToJson(\[abi:cxx11\])?\()' || true)
if [ -n "$stray" ]; then
  echo "exported, but not part of the public API:"; printf '%s\n' "$stray"; exit 1
fi
for name in fptr_open fptr_open_error fptr_print_receipt fptr_x_report fptr_free fptr_last_error fptr_close; do
  printf '%s\n' "$symbols" | grep -qx "$name" || { echo "$name is not exported"; exit 1; }
done
for name in 'fptr::Printer::Open(' 'fptr::OposFiscalPrinter::OpenService(' 'fptr::Printer::PrintReceipt(' 'fptr::ParseReceiptJson(' 'fptr::ResultToJson'; do
  printf '%s\n' "$symbols" | c++filt | grep -qF "$name" || { echo "$name is not exported"; exit 1; }
done
echo "$(printf '%s\n' "$symbols" | wc -l) symbols, all public"
