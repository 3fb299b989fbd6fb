"""Prints one receipt: print_receipt.py DEVICE REGISTRY_FILE"""
import sys
import fptr
sale = {"uniqueSaleNumber": "EXAMPLE-PY-1",
        "items": [{"text": "Coffee", "quantity": 2, "unitPrice": 1.25, "taxGroup": 2}],
        "payments": [{"paymentType": "cash"}]}
with fptr.Printer(sys.argv[1], registry=sys.argv[2]) as p:
    result = p.print_receipt(sale)
print(result["receiptNumber"] if result["ok"] else result["messages"])
sys.exit(0 if result["ok"] else 1)
