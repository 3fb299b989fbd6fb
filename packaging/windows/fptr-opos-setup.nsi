; The Windows installer of the OPOS FiscalPrinter service object.
;
; Installs QueltaFiscalPrinterSO1.dll under the 32-bit Program Files folder, registers it with
; the 32-bit regsvr32, and optionally writes one OPOS device key in the 32-bit registry view:
;
;   fptr-opos-setup.exe [/S] [/DEVICE=FP1 /PORT=COM3 [/COUNTRY=BG] [/CODEPAGE=1251]] [/D=folder]
;
; The uninstaller unregisters the DLL and removes the files and its own keys; the device keys it
; wrote go only when asked (/REMOVEDEVICES), since they hold the shop's configuration:
;
;   uninstall.exe [/S] [/REMOVEDEVICES]
;
; makensis gets the DLL's path and the output file from the build:
;   makensis -DDLL_FILE=... -DOUT_FILE=... -DVERSION=1.2.3 fptr-opos-setup.nsi
Unicode true
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!ifndef DLL_FILE
  !error "DLL_FILE is not defined"
!endif
!ifndef OUT_FILE
  !error "OUT_FILE is not defined"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif

!define PRODUCT "Quelta OPOS FiscalPrinter Service Object"
!define DLL_NAME "QueltaFiscalPrinterSO1.dll"
!define PROGID "OPOS.FiscalPrinter.QueltaSO"
!define DEVICE_ROOT "SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QueltaFiscalPrinterSO1"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES32\Quelta\OPOS FiscalPrinter"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" ""

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Device
Var Port
Var Country
Var CodePage
Var RegSvr

; The 32-bit regsvr32: SysWOW64's on 64-bit Windows, System32's on 32-bit Windows.
!macro FindRegSvr
  ${If} ${RunningX64}
    StrCpy $RegSvr "$WINDIR\SysWOW64\regsvr32.exe"
  ${Else}
    StrCpy $RegSvr "$WINDIR\System32\regsvr32.exe"
  ${EndIf}
!macroend

Function .onInit
  SetRegView 32
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DEVICE=" $Device
  ${GetOptions} $R0 "/PORT=" $Port
  ${GetOptions} $R0 "/COUNTRY=" $Country
  ${GetOptions} $R0 "/CODEPAGE=" $CodePage
  ClearErrors
  ; A device key needs its port; a port or country without a device name would be lost.
  ${If} $Device == ""
  ${AndIf} "$Port$Country$CodePage" != ""
    MessageBox MB_ICONSTOP "/PORT, /COUNTRY and /CODEPAGE need /DEVICE=name." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $Device != ""
  ${AndIf} $Port == ""
    MessageBox MB_ICONSTOP "/DEVICE=$Device needs /PORT=COMn (or tcp://host:port)." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; A device name is one registry key name: no path separators.
  Push $Device
  Call CheckKeyName
FunctionEnd

Function CheckKeyName
  Exch $0
  StrLen $1 $0
  StrCpy $2 0
  ${DoWhile} $2 < $1
    StrCpy $3 $0 1 $2
    ${If} $3 == "\"
    ${OrIf} $3 == "/"
      MessageBox MB_ICONSTOP "/DEVICE=$0: a device name cannot hold \ or /." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  Pop $0
FunctionEnd

Section "Service object"
  SetRegView 32
  SetOutPath "$INSTDIR"
  File "/oname=${DLL_NAME}" "${DLL_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro FindRegSvr
  DetailPrint "Registering ${DLL_NAME}"
  ExecWait '"$RegSvr" /s "$INSTDIR\${DLL_NAME}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 failed with $0"
    MessageBox MB_ICONSTOP "Registering ${DLL_NAME} failed ($0)." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  ${If} $Device != ""
    DetailPrint "Device key ${DEVICE_ROOT}\$Device"
    WriteRegStr HKLM "${DEVICE_ROOT}\$Device" "" "${PROGID}"
    WriteRegStr HKLM "${DEVICE_ROOT}\$Device" "Port" "$Port"
    ${If} $Country != ""
      WriteRegStr HKLM "${DEVICE_ROOT}\$Device" "Country" "$Country"
    ${EndIf}
    ${If} $CodePage != ""
      IntOp $0 $CodePage + 0
      WriteRegDWORD HKLM "${DEVICE_ROOT}\$Device" "CodePage" $0
    ${EndIf}
    ; The device keys this installer wrote, for /REMOVEDEVICES of the uninstaller.
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "DeviceKeys"
    ${If} $1 == ""
      WriteRegStr HKLM "${UNINSTALL_KEY}" "DeviceKeys" "$Device"
    ${Else}
      WriteRegStr HKLM "${UNINSTALL_KEY}" "DeviceKeys" "$1|$Device"
    ${EndIf}
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the device keys named in $0, separated by '|'.
Function un.RemoveDeviceKeys
  ${DoUntil} $0 == ""
    StrCpy $1 ""
    StrLen $2 $0
    StrCpy $3 0
    ${DoWhile} $3 < $2
      StrCpy $4 $0 1 $3
      ${If} $4 == "|"
        ${Break}
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
    StrCpy $1 $0 $3
    IntOp $3 $3 + 1
    StrCpy $0 $0 "" $3
    ${If} $1 != ""
      DetailPrint "Removing device key ${DEVICE_ROOT}\$1"
      DeleteRegKey HKLM "${DEVICE_ROOT}\$1"
    ${EndIf}
  ${Loop}
FunctionEnd

Section "Uninstall"
  SetRegView 32
  !insertmacro FindRegSvr
  ExecWait '"$RegSvr" /u /s "$INSTDIR\${DLL_NAME}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 /u failed with $0"
  ${EndIf}

  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDEVICES" $R1
  ${IfNot} ${Errors}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DeviceKeys"
    Call un.RemoveDeviceKeys
    ; The OPOS folders stay when other service objects' devices are in them.
    DeleteRegKey /ifempty HKLM "${DEVICE_ROOT}"
    DeleteRegKey /ifempty HKLM "SOFTWARE\OLEforRetail\ServiceOPOS"
    DeleteRegKey /ifempty HKLM "SOFTWARE\OLEforRetail"
  ${EndIf}

  Delete "$INSTDIR\${DLL_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
