// Prints one receipt through the C++ API: print_receipt_cpp DEVICE REGISTRY_FILE
#include <fptr/printer.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " DEVICE REGISTRY_FILE\n";
    return 2;
  }
  fptr::Result error;
  // The unique_ptr owns the printer, so every return below releases it without an explicit close.
  std::unique_ptr<fptr::Printer> printer = fptr::Printer::Open(argv[1], argv[2], {}, &error);
  if (!printer) {
    // A failed open may come without messages, so the list is tested before its first entry is
    // read.
    std::cerr << "cannot open " << argv[1] << ": " << (error.messages.empty() ? "" : error.messages[0].text) << "\n";
    return 1;
  }
  fptr::Receipt receipt;
  receipt.uniqueSaleNumber = "EXAMPLE-CPP-1";
  fptr::ReceiptLine milk;
  milk.text = "Milk";
  milk.unitPrice = 2.40;
  milk.taxGroup = 2;
  // The quantity is not set here and keeps the default of ReceiptLine.
  receipt.items.push_back(milk);
  receipt.payments.push_back(fptr::Payment{});  // cash, the whole amount
  const fptr::Result result = printer->PrintReceipt(receipt);
  if (!result.ok) {
    for (const fptr::Message& m : result.messages) std::cerr << m.type << " " << m.code << ": " << m.text << "\n";
    return 1;
  }
  // These result fields are dereferenced only here, after the check of result.ok has returned on
  // failure.
  std::cout << "receipt " << *result.receiptNumber << " printed at " << *result.receiptDateTime << ", "
            << *result.receiptAmount << "\n";
  return 0;
}
