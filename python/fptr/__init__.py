"""The fiscal printer from Python: ctypes over the C API of libfptr.so.1.

    import fptr
    with fptr.Printer("DEV1", registry="dev.reg") as p:
        result = p.print_receipt({"uniqueSaleNumber": "...", "items": [...]})
        if not result["ok"]:
            print(result["messages"])

Documents are dicts of the receipt document of docs/api.md; every call returns the result as
a dict with "ok". The library is found through FPTR_LIBRARY (a path) or, installed, as
libfptr.so.1 by the dynamic loader's search. A Printer is used by one thread at a time.
"""

import ctypes
import json
import os

__all__ = ["Printer", "PrinterError", "library_version"]

_E_NULL = -1


class PrinterError(Exception):
    """The printer could not be opened, or a call was given no usable argument."""


_library = None


def _load():
    global _library
    if _library is not None:
        return _library
    name = os.environ.get("FPTR_LIBRARY") or "libfptr.so.1"
    try:
        lib = ctypes.CDLL(name)
    except OSError as error:
        raise PrinterError(f"cannot load {name}: {error} (set FPTR_LIBRARY to its path)") from error
    handle = ctypes.c_void_p
    out = ctypes.POINTER(ctypes.c_void_p)
    lib.fptr_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.fptr_open.restype = handle
    lib.fptr_open_error.argtypes = []
    lib.fptr_open_error.restype = ctypes.c_char_p
    lib.fptr_close.argtypes = [handle]
    lib.fptr_close.restype = None
    lib.fptr_free.argtypes = [ctypes.c_void_p]
    lib.fptr_free.restype = None
    lib.fptr_last_error.argtypes = [handle]
    lib.fptr_last_error.restype = ctypes.c_char_p
    lib.fptr_version.argtypes = []
    lib.fptr_version.restype = ctypes.c_char_p
    for name in ("fptr_print_receipt", "fptr_print_reversal_receipt", "fptr_set_date_time"):
        getattr(lib, name).argtypes = [handle, ctypes.c_char_p, out]
        getattr(lib, name).restype = ctypes.c_int
    for name in ("fptr_cash_in", "fptr_cash_out"):
        getattr(lib, name).argtypes = [handle, ctypes.c_double, out]
        getattr(lib, name).restype = ctypes.c_int
    for name in ("fptr_x_report", "fptr_z_report", "fptr_duplicate", "fptr_status", "fptr_info",
                 "fptr_read_counter", "fptr_cancel_open_receipt"):
        getattr(lib, name).argtypes = [handle, out]
        getattr(lib, name).restype = ctypes.c_int
    _library = lib
    return lib


def library_version():
    """The version of the loaded libfptr."""
    return _load().fptr_version().decode()


class Printer:
    """A configured fiscal printer, opened, claimed and enabled until close()."""

    def __init__(self, device, registry=None):
        self._lib = _load()
        handle = self._lib.fptr_open(device.encode(), registry.encode() if registry else None)
        if not handle:
            raise PrinterError(self._lib.fptr_open_error().decode(errors="replace"))
        self._handle = handle

    def close(self):
        if self._handle:
            self._lib.fptr_close(self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    @property
    def last_error(self):
        """The text of the last failure on this printer ("" after a success)."""
        return self._lib.fptr_last_error(self._open()).decode(errors="replace")

    def _open(self):
        if not self._handle:
            raise PrinterError("the printer is closed")
        return self._handle

    def _call(self, function, *args):
        text = ctypes.c_void_p()
        code = function(self._open(), *args, ctypes.byref(text))
        if not text.value:
            raise PrinterError(self.last_error or f"the call failed ({code})")
        try:
            result = json.loads(ctypes.string_at(text.value).decode("utf-8", errors="replace"))
        finally:
            self._lib.fptr_free(text)
        return result

    def print_receipt(self, receipt):
        """Prints a sales receipt (a dict); the result dict."""
        return self._call(self._lib.fptr_print_receipt, json.dumps(receipt).encode())

    def print_reversal_receipt(self, receipt):
        """Prints a reversal receipt: the receipt with the original's receiptNumber,
        receiptDateTime, fiscalMemorySerialNumber and reason."""
        return self._call(self._lib.fptr_print_reversal_receipt, json.dumps(receipt).encode())

    def x_report(self):
        return self._call(self._lib.fptr_x_report)

    def z_report(self):
        return self._call(self._lib.fptr_z_report)

    def duplicate(self):
        return self._call(self._lib.fptr_duplicate)

    def cash_in(self, amount):
        return self._call(self._lib.fptr_cash_in, float(amount))

    def cash_out(self, amount):
        return self._call(self._lib.fptr_cash_out, float(amount))

    def set_date_time(self, local_date_time):
        """Sets the printer's clock; local_date_time is YYYY-MM-DDTHH:MM:SS."""
        return self._call(self._lib.fptr_set_date_time, local_date_time.encode())

    def status(self):
        return self._call(self._lib.fptr_status)

    def info(self):
        return self._call(self._lib.fptr_info)

    def read_counter(self):
        return self._call(self._lib.fptr_read_counter)

    def cancel_open_receipt(self):
        return self._call(self._lib.fptr_cancel_open_receipt)
