"""The Python package against fptr-sim."""

import pytest

import fptr

SALE = {
    "uniqueSaleNumber": "PY-0001",
    "items": [
        {"text": "Coffee", "quantity": 2, "unitPrice": 1.25, "taxGroup": 2},
        {"type": "comment", "text": "Have a nice day"},
    ],
    "payments": [{"amount": 1.00, "paymentType": "card"}, {"paymentType": "cash"}],
}


def test_a_receipt_prints_and_its_result_is_a_dict(sim):
    with fptr.Printer("SIM", registry=str(sim.registry)) as p:
        before = p.read_counter()
        result = p.print_receipt(SALE)
        after = p.read_counter()
    assert result["ok"] is True, result
    assert result["receiptAmount"] == 2.50
    assert result["receiptNumber"]
    assert after["receiptCounter"]["receipts"] == before["receiptCounter"]["receipts"] + 1
    assert "Coffee" in sim.printed()
    assert "PY-0001" in sim.printed()


@pytest.mark.parametrize("document, pointer", [
    ({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 2}]}, "/uniqueSaleNumber"),
    ({"uniqueSaleNumber": "PY-2", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 9}]}, "/items/0/taxGroup"),
])
def test_a_bad_document_is_refused_naming_the_field(sim, document, pointer):
    with fptr.Printer("SIM", registry=str(sim.registry)) as p:
        result = p.print_receipt(document)
        assert result["ok"] is False
        assert any(pointer in m["text"] for m in result["messages"]), result
        assert pointer in p.last_error
    assert "FISCAL RECEIPT" not in sim.printed()


def test_reports_status_and_info(sim):
    with fptr.Printer("SIM", registry=str(sim.registry)) as p:
        assert p.x_report()["ok"]
        status = p.status()
        assert status["ok"] and status["printerState"] == "monitor"
        info = p.info()
        assert "card" in info["supportedPaymentTypes"]
        assert p.cash_in(10)["ok"]
        refused = p.cash_out(-1)
        assert refused["ok"] is False


def test_opening_an_unknown_device_says_why(sim):
    with pytest.raises(fptr.PrinterError, match="NOSUCH"):
        fptr.Printer("NOSUCH", registry=str(sim.registry))


def test_the_c_api_tells_refusals_before_the_printer_from_printer_failures(sim):
    import ctypes
    lib = fptr._load()
    out = ctypes.c_void_p()
    assert lib.fptr_print_receipt(None, b"{}", ctypes.byref(out)) < 0
    handle = lib.fptr_open(b"SIM", str(sim.registry).encode())
    assert handle, lib.fptr_open_error()
    try:
        assert lib.fptr_print_receipt(handle, b"{not json", ctypes.byref(out)) == -2
        lib.fptr_free(out)
        # A card pays no more than is due: the printer refuses the payment.
        overpaid = (b'{"uniqueSaleNumber": "PY-3", "items": [{"text": "x", "unitPrice": 1, "taxGroup": 2}],'
                    b' "payments": [{"amount": 5, "paymentType": "card"}]}')
        code = lib.fptr_print_receipt(handle, overpaid, ctypes.byref(out))
        result = ctypes.string_at(out.value).decode()
        lib.fptr_free(out)
        assert code > 0, result
        assert '"receiptCancelled":true' in result
        assert lib.fptr_last_error(handle)
        assert lib.fptr_x_report(handle, None) == 0
        assert lib.fptr_last_error(handle) == b""
    finally:
        lib.fptr_close(handle)


def test_a_reversal_receipt_names_the_original(sim):
    with fptr.Printer("SIM", registry=str(sim.registry)) as p:
        sale = p.print_receipt(SALE)
        assert sale["ok"], sale
        reversal = dict(SALE, uniqueSaleNumber="PY-0001-R", receiptNumber=sale["receiptNumber"],
                        receiptDateTime=sale["receiptDateTime"], fiscalMemorySerialNumber="FM000001",
                        reason="refund")
        result = p.print_reversal_receipt(reversal)
    assert result["ok"] is True, result
    printed = sim.printed()
    assert "REFUND" in printed
    assert "Original receipt: " + sale["receiptNumber"] in printed
    assert "Date: " + sale["receiptDateTime"] in printed
    assert "Fiscal memory: FM000001" in printed
