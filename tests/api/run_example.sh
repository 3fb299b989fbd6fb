#!/bin/sh
# Runs an example program against fptr-sim on a pseudo-terminal of a temporary folder and
# checks that its receipt is on the paper roll.
#   run_example.sh FPTR_SIM TEXT_ON_PAPER PROGRAM [ARG]...
# The program is run with its arguments followed by the device name and the device file.
set -eu
sim=$1
expect=$2
shift 2
dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
"$sim" --paper "$dir/paper.txt" --password 1 --link "$dir/tty" 2>"$dir/sim.err" &
pid=$!
tries=0
until grep -q "fptr-sim: ready" "$dir/sim.err"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "fptr-sim did not start:"; cat "$dir/sim.err"; exit 1
  fi
  sleep 0.1
done
cat >"$dir/machine.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]
"Port"="$dir/tty"
"OperatorPwd"="1"
REG
export FPTR_USER_REGISTRY="$dir/user.reg"
"$@" SIM "$dir/machine.reg"
if ! grep -q "$expect" "$dir/paper.txt"; then
  echo "\"$expect\" is not on the paper roll:"; cat "$dir/paper.txt"; exit 1
fi
