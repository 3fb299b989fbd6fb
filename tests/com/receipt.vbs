' A script client that knows nothing of the service object but its ProgID: it passes an
' object of its own class as the control object and drives a sales receipt and an X report
' through the type library's IDispatch. Run with cscript; the exit code counts the failures.
'   cscript //nologo receipt.vbs DEVICE
Option Explicit

Class ControlObject
  Public Calls
  Private Sub Class_Initialize()
    Calls = ""
  End Sub
  Public Sub SOStatusUpdate(Data)
    Calls = Calls & "StatusUpdate " & Data & ";"
  End Sub
  Public Sub SOOutputComplete(OutputID)
    Calls = Calls & "OutputComplete " & OutputID & ";"
  End Sub
  Public Sub SOError(ResultCode, ResultCodeExtended, ErrorLocus, ErrorResponse)
    Calls = Calls & "Error " & ResultCode & "/" & ResultCodeExtended & ";"
  End Sub
  Public Sub SODirectIO(EventNumber, pData, pString)
    Calls = Calls & "DirectIO " & EventNumber & ";"
  End Sub
End Class

Const PIDX_Claimed = 1, PIDX_DeviceEnabled = 3, PIDX_ResultCode = 6, PIDXFptr_PrinterState = 16020
Dim failures : failures = 0

Sub Check(ok, what)
  If ok Then
    WScript.Echo "ok   " & what
  Else
    WScript.Echo "FAIL " & what
    failures = failures + 1
  End If
End Sub

Dim device : device = WScript.Arguments(0)
Dim co : Set co = New ControlObject
Dim so : Set so = CreateObject("OPOS.FiscalPrinter.QueltaSO")
Dim rc, data, text

rc = so.OpenService("FiscalPrinter", device, co)
Check rc = 0, "OpenService with a script object as the control object (" & rc & ")"
rc = so.ClaimDevice(3000)
Check rc = 0, "ClaimDevice (" & rc & ")"
Check so.GetPropertyNumber(PIDX_Claimed) = 1, "Claimed"
so.SetPropertyNumber PIDX_DeviceEnabled, 1
Check so.GetPropertyNumber(PIDX_DeviceEnabled) = 1, "enabled"

Check so.BeginFiscalReceipt(True) = 0, "BeginFiscalReceipt"
' Amounts as script numbers (currency 2.40) and quantities as plain integers.
Check so.PrintRecItem("Script milk", CCur(2.4), 1000, 2, CCur(0), "") = 0, "PrintRecItem"
Check so.PrintRecItem("Script bread", 1.5, "1000", 2, 0, "pcs") = 0, "PrintRecItem with a double and a digit string"
Check so.PrintRecSubtotal(0) = 0, "PrintRecSubtotal"
Check so.PrintRecTotal(CCur(3.9), CCur(10), "") = 0, "PrintRecTotal"
Check so.EndFiscalReceipt(False) = 0, "EndFiscalReceipt"
Check so.PrintXReport() = 0, "PrintXReport"

' By-reference arguments are the script's own variables.
data = 1 : text = ""
rc = so.GetData(26, data, text)
Check rc = 0 And Len(text) > 0, "GetData(tender) into the script's variables: """ & text & """"
text = so.GetPropertyString(1016004)
Check so.GetPropertyNumber(PIDX_ResultCode) = 0, "GetPropertyString leaves ResultCode 0"

so.SetPropertyNumber PIDX_DeviceEnabled, 0
Check so.ReleaseDevice() = 0, "ReleaseDevice"
Check so.Close() = 0, "Close"
Check InStr(co.Calls, "Error") = 0, "no Error event (" & co.Calls & ")"
Set so = Nothing
' A script that stops on an error of its own never gets here; the test looks for this line.
WScript.Echo "end of script"
WScript.Quit failures
