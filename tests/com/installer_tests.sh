#!/usr/bin/env bash
# Tests of the Windows installer under Wine, in a private 32-bit prefix made for this run: a
# silent install with a device key, the COM tests against the installed DLL (fptr-sim on a
# pseudo-terminal mapped to COM5), a silent uninstall that keeps the device key, and one with
# /REMOVEDEVICES after which no key or file of the installer is left.
#   tests/com/installer_tests.sh WIN32_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
win_build=$(realpath "$1")
linux_build=$(realpath "$2")
setup_unix=$(ls "$win_build"/bin/fptr-opos-setup-*.exe | head -n 1)
client_unix=$win_build/bin/com_client.exe
sim=$linux_build/bin/fptr-sim
here=$(cd "$(dirname "$0")" && pwd)

source "$here/wine_prefix.sh"
start_wine_run fptr-wine-setup
value_of() {  # key, value name ("" = default): the value's data
  local which=(/ve)
  [ -n "$2" ] && which=(/v "$2")
  { wine reg query "$1" "${which[@]}" 2>/dev/null || true; } | tr -d '\r' |
    awk 'NF >= 3 { $1 = $2 = ""; sub(/^ +/, ""); print }' | tail -n 1
}
expect_value() {  # key, value name ("" = default), expected data
  local got
  got=$(value_of "$1" "$2")
  [ "$got" = "$3" ] && pass "$1 ${2:-(default)} = $3" || fail "$1 ${2:-(default)} = $3 (got: $got)"
}
# Runs an installer or uninstaller and waits for every process it started in the prefix (an
# NSIS uninstaller runs a copy of itself from the temporary folder and returns at once).
run_setup() { local status=0; timeout 300 wine "$@" || status=$?; timeout 120 wineserver -w; return $status; }

start=$(date +%s)
boot_wine_prefix || exit 1

clsid='{580B919A-65DB-4E76-8427-ABCDF1B99F83}'
device_root='HKLM\SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QueltaFiscalPrinterSO1'
program_files=$(wine cmd /c 'echo %ProgramFiles%' 2>/dev/null | tr -d '\r')
install_dir="$program_files\\Quelta\\OPOS FiscalPrinter"
install_unix=$(winepath -u "$install_dir" 2>/dev/null)

# ---- refused options: nothing is installed ------------------------------------------------
status=0; run_setup "$(winpath "$setup_unix")" /S /DEVICE=SIM || status=$?
[ "$status" -ne 0 ] && [ ! -e "$install_unix" ] && pass "a device without a port is refused" ||
  fail "a device without a port is refused (status $status)"

# ---- silent install with a device key ---------------------------------------------------
if run_setup "$(winpath "$setup_unix")" /S /DEVICE=SIM /PORT=COM5 /COUNTRY=BG /CODEPAGE=1251; then
  pass "silent install"
else
  fail "silent install"
fi
[ -f "$install_unix/QueltaFiscalPrinterSO1.dll" ] && pass "the DLL under $install_dir" || fail "the DLL under $install_dir"
[ -f "$install_unix/uninstall.exe" ] && pass "the uninstaller" || fail "the uninstaller"
expect_value "HKCR\\CLSID\\$clsid\\InprocServer32" "" "$install_dir\\QueltaFiscalPrinterSO1.dll"
expect_value "HKCR\\OPOS.FiscalPrinter.QueltaSO\\CLSID" "" "$clsid"
expect_value "$device_root\\SIM" "" "OPOS.FiscalPrinter.QueltaSO"
expect_value "$device_root\\SIM" "Port" "COM5"
expect_value "$device_root\\SIM" "Country" "BG"
expect_value "$device_root\\SIM" "CodePage" "0x4e3"
key_present "$uninstall_key" && pass "the uninstall entry" || fail "the uninstall entry"

# ---- the COM tests against the installed DLL ------------------------------------------------
"$sim" --link "$work/ttySIM" --listen 127.0.0.1:0 --paper "$work/paper.txt" --control "$work/control" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do grep -q "ready" "$work/sim.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready" "$work/sim.log" || { cat "$work/sim.log"; fail "fptr-sim ready"; }
ln -sfn "$work/ttySIM" "$WINEPREFIX/dosdevices/com5"
wine reg add "$device_root\\SIM" /v StatusPingPeriod /t REG_DWORD /d 100 /f >/dev/null
client() {
  local name=$1 status=0
  shift
  timeout 300 wine "$(winpath "$client_unix")" "$@" | tr -d '\r' | sed 's/^/  /' || status=$?
  [ "$status" -eq 0 ] && pass "client: $name" || fail "client: $name ($status failed check(s))"
}
client "interfaces, connection point, class object, exports" interfaces
client "a sales receipt through the installed DLL" receipt SIM "$(winpath "$work/control")"
grep -q "Мляко\|Milk" "$work/paper.txt" && pass "paper roll: the receipt's items" || fail "paper roll: the receipt's items"
kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true; sim_pid=""

# ---- uninstall without /REMOVEDEVICES: the device key stays -----------------------------------
run_setup "$install_dir\\uninstall.exe" /S && pass "silent uninstall" || fail "silent uninstall"
[ ! -e "$install_unix" ] && pass "the install folder is gone" || fail "the install folder is gone ($(ls -A "$install_unix" 2>&1))"
key_present "HKCR\\CLSID\\$clsid\\InprocServer32" && fail "unregistered: the class's server key" || pass "unregistered: the class's server key"
key_present "HKCR\\OPOS.FiscalPrinter.QueltaSO" && fail "unregistered: the ProgID" || pass "unregistered: the ProgID"
key_present "$uninstall_key" && fail "the uninstall entry is gone" || pass "the uninstall entry is gone"
expect_value "$device_root\\SIM" "Port" "COM5"

# ---- install again, uninstall with /REMOVEDEVICES: nothing of the installer is left ----------
run_setup "$(winpath "$setup_unix")" /S /DEVICE=SIM /PORT=COM5 || fail "second install"
run_setup "$install_dir\\uninstall.exe" /S /REMOVEDEVICES && pass "uninstall with /REMOVEDEVICES" ||
  fail "uninstall with /REMOVEDEVICES"
[ ! -e "$install_unix" ] && pass "no file is left" || fail "no file is left ($(ls -A "$install_unix" 2>&1))"
for k in "$device_root\\SIM" "HKLM\\SOFTWARE\\OLEforRetail" "$uninstall_key" "HKCR\\OPOS.FiscalPrinter.QueltaSO" \
         "HKCR\\OPOS.FiscalPrinter.QueltaSO.1" "HKCR\\CLSID\\$clsid"; do
  key_present "$k" && fail "no key left: $k" || pass "no key left: $k"
done

echo "Installer stage: $(( $(date +%s) - start )) s, $failures failure(s)"
[ "$failures" -eq 0 ]
