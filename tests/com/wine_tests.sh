#!/usr/bin/env bash
# Tests of the Windows COM server under Wine, in a private 32-bit prefix made for this run:
# registration and its removal, and the test client (built by the Windows configuration)
# driving the service object through IDispatch against fptr-sim on a pseudo-terminal that
# the prefix maps to COM5.
#   tests/com/wine_tests.sh WIN32_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
win_build=$(realpath "$1")
linux_build=$(realpath "$2")
dll_unix=$win_build/bin/QueltaFiscalPrinterSO1.dll
client_unix=$win_build/bin/com_client.exe
sim=$linux_build/bin/fptr-sim
here=$(cd "$(dirname "$0")" && pwd)

source "$here/wine_prefix.sh"
start_wine_run fptr-wine

# The DLL needs nothing but Windows system DLLs (the C++ runtime is linked in).
imports=$(i686-w64-mingw32-objdump -p "$dll_unix" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
unexpected=""
for d in $imports; do
  case $d in
    kernel32.dll|user32.dll|advapi32.dll|shlwapi.dll|ole32.dll|oleaut32.dll|comctl32.dll|msvcrt.dll|ws2_32.dll) ;;
    *) unexpected+=" $d" ;;
  esac
done
[ -z "$unexpected" ] && pass "imports only system DLLs: $imports" || fail "imports other DLLs:$unexpected"

start=$(date +%s)
boot_wine_prefix || exit 1

dll=$(winpath "$dll_unix")
clsid='{580B919A-65DB-4E76-8427-ABCDF1B99F83}'
libid='{7ACF004E-34E3-4268-80CF-71962ADBAA0D}'
appid='{0DBD1E80-616E-4BCB-960D-D64CC120326A}'
removed_keys=("HKCR\\OPOS.FiscalPrinter.QueltaSO" "HKCR\\OPOS.FiscalPrinter.QueltaSO.1" "HKCR\\CLSID\\$clsid"
              "HKCR\\TypeLib\\$libid" "HKCR\\AppID\\$appid" "HKCR\\AppID\\QueltaFiscalPrinterSO1.DLL")

# ---- registration ----------------------------------------------------------------------
if timeout 120 wine regsvr32 /s "$dll"; then pass "regsvr32 registers the DLL"; else fail "regsvr32 registers the DLL"; fi
expect_value() {  # key, value name ("" = default), expected data
  local out
  if [ -z "$2" ]; then out=$(wine reg query "$1" /ve 2>/dev/null | tr -d '\r'); else out=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r'); fi
  if grep -qF -- "$3" <<<"$out"; then pass "$1 ${2:-(default)} = $3"; else fail "$1 ${2:-(default)} = $3 (got: $out)"; fi
}
expect_value "HKCR\\OPOS.FiscalPrinter.QueltaSO" "" "Quelta OPOS FiscalPrinter Service Object Class"
expect_value "HKCR\\OPOS.FiscalPrinter.QueltaSO\\CLSID" "" "$clsid"
expect_value "HKCR\\OPOS.FiscalPrinter.QueltaSO\\CurVer" "" "OPOS.FiscalPrinter.QueltaSO.1"
expect_value "HKCR\\OPOS.FiscalPrinter.QueltaSO.1\\CLSID" "" "$clsid"
expect_value "HKCR\\CLSID\\$clsid" "" "Quelta OPOS FiscalPrinter Service Object Class"
expect_value "HKCR\\CLSID\\$clsid\\ProgID" "" "OPOS.FiscalPrinter.QueltaSO.1"
expect_value "HKCR\\CLSID\\$clsid\\VersionIndependentProgID" "" "OPOS.FiscalPrinter.QueltaSO"
expect_value "HKCR\\CLSID\\$clsid\\InprocServer32" "" "$dll"
expect_value "HKCR\\CLSID\\$clsid\\InprocServer32" "ThreadingModel" "Apartment"
expect_value "HKCR\\CLSID\\$clsid\\TypeLib" "" "$libid"
key_present "HKCR\\CLSID\\$clsid\\Programmable" && pass "Programmable key" || fail "Programmable key"
expect_value "HKCR\\TypeLib\\$libid\\1.0\\409\\win32" "" "$dll"
expect_value "HKCR\\AppID\\$appid" "" "QueltaFiscalPrinterSO1"
expect_value "HKCR\\AppID\\QueltaFiscalPrinterSO1.DLL" "AppID" "$appid"

# Registering twice is the same as once.
wine regsvr32 /s "$dll" && pass "registering again succeeds" || fail "registering again succeeds"

# ---- unregistration: every key of the scripts and the type library goes; AppID and CLSID stay.
if wine regsvr32 /u /s "$dll"; then pass "regsvr32 /u unregisters the DLL"; else fail "regsvr32 /u unregisters the DLL"; fi
for k in "${removed_keys[@]}"; do
  key_present "$k" && fail "removed: $k" || pass "removed: $k"
done
for k in "HKCR\\AppID" "HKCR\\CLSID"; do
  key_present "$k" && pass "kept: $k" || fail "kept: $k"
done

# Register again for the client tests.
wine regsvr32 /s "$dll" || fail "registering for the client tests"

client() {  # scenario and arguments: the client's own lines, then its verdict
  local name=$1 status=0
  shift
  timeout 300 wine "$(winpath "$client_unix")" "$@" | tr -d '\r' | sed 's/^/  /' || status=$?
  [ "$status" -eq 0 ] && pass "client: $name" || fail "client: $name ($status failed check(s))"
}
client "the registration script interpreter" registrar
client "the progress dialog and the question box" ui
client "interfaces, connection point, class object, exports" interfaces
client "every method through IDispatch by name and DISPID, argument conversion" methods

# ---- the receipt against fptr-sim on COM5 -------------------------------------------------
"$sim" --link "$work/ttySIM" --listen 127.0.0.1:0 --paper "$work/paper.txt" --control "$work/control" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do grep -q "ready" "$work/sim.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready" "$work/sim.log" || { cat "$work/sim.log"; fail "fptr-sim ready"; }
ln -sfn "$work/ttySIM" "$WINEPREFIX/dosdevices/com5"
device_key='HKLM\SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter'
wine reg add "$device_key\SIM" /v Port /t REG_SZ /d COM5 /f >/dev/null
wine reg add "$device_key\SIM" /v StatusPingPeriod /t REG_DWORD /d 100 /f >/dev/null
wine reg add "$device_key\SIM" /v CodePage /t REG_DWORD /d 1251 /f >/dev/null
sim_tcp=$(grep -o 'tcp://[0-9.:]*' "$work/sim.log" | head -1)
client "the Win32 seams: registry, code pages, named mutex, serial port on COM5, TCP line" platform 5 "$sim_tcp"
client "a sales receipt, events, X report, GetData and DirectIO through IDispatch" receipt SIM "$(winpath "$work/control")"
grep -q "Milk" "$work/paper.txt" && pass "paper roll: the item Milk" || fail "paper roll: the item Milk"

# ---- file names outside ASCII: the device's I/O and operation logs and its client file in a
# folder named in Cyrillic (as C:\Users\Иван\ is), opened by their UTF-16 names in any system code page.
files_dir="$work/Иван"
mkdir -p "$files_dir"
wine reg add "$device_key\FILES" /v Port /t REG_SZ /d COM5 /f >/dev/null
wine reg add "$device_key\FILES" /v StatusPingPeriod /t REG_DWORD /d 0 /f >/dev/null
wine reg add "$device_key\FILES" /v CodePage /t REG_DWORD /d 1251 /f >/dev/null
wine reg add "$device_key\FILES" /v "I/O Log" /t REG_SZ /d "$(winpath "$files_dir")\io.log" /f >/dev/null
wine reg add "$device_key\FILES" /v OpLogFile /t REG_SZ /d "$(winpath "$files_dir")\op.log" /f >/dev/null
wine reg add "$device_key\FILES" /v Country /t REG_SZ /d BA /f >/dev/null
wine reg add "$device_key\FILES" /v SyncClientDB /t REG_SZ /d "$(winpath "$files_dir")\clients.txt" /f >/dev/null
wine reg add "$device_key\FILES" /v SyncClientCount /t REG_DWORD /d 10 /f >/dev/null
client "file names outside ASCII: the logs of a device in a Cyrillic folder" files FILES
grep -q -- "-->" "$files_dir/io.log" 2>/dev/null && pass "I/O log in the Cyrillic folder" ||
  fail "I/O log in the Cyrillic folder ($(ls "$work" | tr '\n' ' '))"
grep -q "PrintRecItem" "$files_dir/op.log" 2>/dev/null && pass "operation log in the Cyrillic folder" ||
  fail "operation log in the Cyrillic folder ($(ls "$files_dir" | tr '\n' ' '))"
grep -q "Hooli" "$files_dir/clients.txt" 2>/dev/null && pass "client file rewritten in the Cyrillic folder" ||
  fail "client file rewritten in the Cyrillic folder ($(ls -a "$files_dir" | tr '\n' ' '))"

# ---- a script client: VBScript under cscript, with an object of its own as the control object.
# Its device has no status monitor, so every call into the script comes from its own thread.
wine reg add "$device_key\SIMVBS" /v Port /t REG_SZ /d COM5 /f >/dev/null
wine reg add "$device_key\SIMVBS" /v StatusPingPeriod /t REG_DWORD /d 0 /f >/dev/null
status=0
timeout 300 wine cscript //nologo "$(winpath "$here/receipt.vbs")" SIMVBS >"$work/vbs.txt" 2>&1 || status=$?
tr -d '\r' <"$work/vbs.txt" | sed 's/^/  /'
# The script host ends a script that fails on an error of its own with status 0: the script's
# last line must be there.
grep -q "end of script" "$work/vbs.txt" || { [ "$status" -eq 0 ] && status=1; }
[ "$status" -eq 0 ] && pass "script client: a receipt from VBScript" || fail "script client: a receipt from VBScript ($status)"
grep -q "Script milk" "$work/paper.txt" && pass "paper roll: the script's item" || fail "paper roll: the script's item"
# The DLL sends "Мляко" in code page 1251; fptr-sim decodes its paper roll from 1251 (its
# default --code-page) into UTF-8, so the word reads right only if those were the bytes sent.
grep -q "Мляко" "$work/paper.txt" && pass "paper roll: the Cyrillic item in code page 1251" ||
  fail "paper roll: the Cyrillic item in code page 1251"

echo "Wine stage: $(( $(date +%s) - start )) s, $failures failure(s)"
[ "$failures" -eq 0 ]
