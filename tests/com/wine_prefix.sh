# Sourced by the Wine test scripts: the run's folder and environment, its clean-up and its
# verdict helpers (start_wine_run), and the boot of the private 32-bit prefix $WINEPREFIX made
# new for the run, so that nothing in it waits for a user or reaches the host's own serial
# ports (boot_wine_prefix).

# Makes the run's folder $work (/tmp/NAME.XXXXXX) with the prefix inside it, sets the
# environment of every Wine call, and removes it all on exit (FPTR_KEEP_WINE_WORK keeps it);
# a simulator started by the script is stopped too ($sim_pid).
start_wine_run() {  # NAME
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  exec </dev/null  # nothing may wait for input
  export HOME=${HOME:-$work}
  export WINEPREFIX=$work/prefix WINEARCH=win32
  # Wine maps Unix file names and arguments through the locale's character set: a UTF-8
  # locale, whatever the caller's, so that a folder named outside ASCII is the same name on
  # both sides (C.UTF-8 comes with every Debian C library).
  export LC_ALL=C.UTF-8
  # No debugger, no Mono or Gecko installers, no display: nothing may wait for a user.
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" DISPLAY="" WAYLAND_DISPLAY=""
  sim_pid=""
  failures=0
  trap cleanup_wine_run EXIT
}

cleanup_wine_run() {
  set +e  # every step runs, whatever the one before it answered
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
  [ -n "${FPTR_KEEP_WINE_WORK:-}" ] || rm -rf "$work"
}

pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
winpath() { echo "Z:${1//\//\\}"; }
key_present() { wine reg query "$1" >/dev/null 2>&1; }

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
