# Sourced by the Wine test scripts: boots the private 32-bit prefix $WINEPREFIX (made new for
# the run) so that nothing in it waits for a user or reaches the host's own serial ports.
boot_wine_prefix() {
  local start
  start=$(date +%s)
  timeout 300 wineboot -i >/dev/null 2>&1 || { echo "FAIL wineboot of a fresh prefix"; return 1; }
  echo "wineboot of a fresh prefix: $(( $(date +%s) - start )) s"
  # Wine's null graphics driver: windows exist (the progress dialog, the question box) but
  # nothing is shown and no display is needed. It takes effect when the prefix starts anew.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null
  # The host's own serial ports stay out of the prefix: COM1 to COM4 are hidden, so a claim of
  # an unconfigured object finds no port whatever the machine has; COM5 is the simulator's.
  for n in 1 2 3 4; do wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "" /f >/dev/null; done
  wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
  # Started again by a call whose output goes nowhere: the server keeps the output it was
  # started with and writes its own notes there when it ends.
  timeout 300 wineboot >/dev/null 2>&1
}
