#pragma once
// Everything the device keeps: settings, databases, counters, fiscal memory, journal and
// the document being printed. Amounts are whole cents, quantities thousandths.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace fptr::sim {

using Cents = int64_t;
using Milli = int64_t;

constexpr int kTaxGroups = 8;
constexpr int kPaymentTypes = 7;
constexpr int kOperators = 9;
constexpr uint32_t kItemSlots = 99999;
constexpr uint32_t kClientSlots = 9999;

// A local date and time of the device clock.
struct DateTime {
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
int64_t ToSeconds(const DateTime& t);  // seconds since 1970-01-01 00:00 of the local calendar
DateTime FromSeconds(int64_t seconds);

struct Operator {
  std::string name;
  // The password as programmed; after loading a state file only its salted SHA-256 is
  // known (password empty, passwordSalt and passwordHash set).
  std::string password;
  std::string passwordSalt;
  std::string passwordHash;
  // Turnover since the last operator report.
  Cents sales = 0;
  uint32_t receipts = 0;
};

struct ItemRecord {
  std::string name;  // up to 32 characters
  Cents price = 0;
  char taxGroup = '0';
  int subgroup = 0;
  std::string unit = "  ";
  int flag = 0;          // the option digit of the record
  Milli stock = 0;       // quantity of the '#' record
  std::string barcode;   // text of the '&' record
  Cents dayAmount = 0;   // sold since the last Z report
  Milli dayQuantity = 0;
  Cents totalAmount = 0;  // sold since programming
  Milli totalQuantity = 0;
  uint32_t sales = 0;
  DateTime changed;
};

struct ClientRecord {
  std::array<std::string, 5> texts;  // widths 13, 18, 18, 18, 18
};

struct DeviceParameters {
  uint32_t posNumber = 1;
  // Options 1..9 (as many as the layout carries are reported).
  std::array<int, 9> options{1, 1, 1, 0, 0, 0, 0, 0, 0};
};

// One fiscal-memory block, written by each Z report.
struct FiscalBlock {
  uint32_t number = 0;
  DateTime date;
  std::array<Cents, kTaxGroups> sales{};
  std::array<Cents, kTaxGroups> refunds{};
  std::array<int32_t, kTaxGroups> vatRates{};  // hundredths of a percent
  uint32_t receipts = 0;
  uint32_t lastReceipt = 0;
};

struct JournalLine {
  uint32_t document = 0;  // receipt number the line belongs to (0: none)
  DateTime date;
  std::string text;
};

struct Payment {
  int type = 0;
  Cents amount = 0;
};

enum class DocumentKind { kNone, kNonFiscal, kFiscal };

// The document being printed.
struct Document {
  DocumentKind kind = DocumentKind::kNone;
  uint32_t number = 0;
  int operatorNumber = 0;
  bool invoice = false;
  bool refund = false;
  bool detailed = false;
  bool printVat = false;
  int mode = 0;
  std::vector<std::string> headerInfo;  // client and reference lines printed after opening
  std::array<Cents, kTaxGroups> groups{};
  // Programmed items sold in this receipt: amount and quantity of each.
  std::map<uint32_t, std::pair<Cents, Milli>> itemSales;
  uint32_t itemLines = 0;
  uint32_t lines = 0;
  Cents discounts = 0, surcharges = 0;
  uint32_t discountCount = 0, surchargeCount = 0, voidCount = 0;
  Cents voids = 0;
  bool subtotalPrinted = false;
  std::vector<Payment> payments;
  bool paymentStarted = false;
  Cents change = 0;
  std::vector<std::string> printed;  // lines of this document so far (for the duplicate)

  Cents Total() const {
    Cents sum = 0;
    for (Cents g : groups) sum += g;
    return sum;
  }
  Cents Paid() const {
    Cents sum = 0;
    for (const Payment& p : payments) sum += p.amount;
    return sum;
  }
  Cents Due() const { return Paid() >= Total() ? 0 : Total() - Paid(); }
  bool FullyPaid() const { return paymentStarted && Paid() >= Total(); }
};

// Registers of the fiscal day, cleared by the Z report.
struct DayRegisters {
  std::array<Cents, kTaxGroups> sales{};
  std::array<Cents, kTaxGroups> refunds{};
  std::array<Cents, kPaymentTypes> payments{};
  uint32_t fiscalReceipts = 0;
  uint32_t nonFiscalReceipts = 0;
  uint32_t discountCount = 0, surchargeCount = 0, voidCount = 0;
  Cents discounts = 0, surcharges = 0, voids = 0;
  Cents cashIn = 0, cashOut = 0;
  uint32_t firstReceipt = 0;
};

struct DeviceState {
  // Settings
  std::array<std::string, 16> lines;  // header and footer lines by index (1..)
  std::array<Operator, kOperators> operators;
  std::array<int32_t, kTaxGroups> vatRates{2000, 2000, 900, 0, 0, 0, 0, 0};  // hundredths; -100 off
  std::array<std::string, kPaymentTypes> paymentNames{"Cash", "Card", "Cheque", "Voucher",
                                                      "Credit", "Coupon", "Transfer"};
  double exchangeRate = 1.95583;
  DeviceParameters parameters;
  std::map<uint32_t, ItemRecord> items;
  uint16_t itemChangeCounter = 0;
  std::map<uint32_t, ClientRecord> clients;
  std::array<uint32_t, 10> logoSizes{};  // bytes of each loaded logo (0: none)

  // Counters
  uint32_t receiptNumber = 0;  // last document number given
  uint32_t zNumber = 0;        // last Z report number
  uint32_t xNumber = 0;
  uint32_t resets = 0;
  DateTime lastReportDate;     // date of the last Z report (or of fiscalisation)
  int64_t dayOpenedAt = 0;     // device seconds of the first receipt of the day (0: closed)
  bool dayOpen = false;
  DayRegisters day;
  Cents cashInDrawer = 0;
  uint32_t dayItemSales = 0;   // programmed-item sales since the last Z report

  // Fiscal memory and journal
  std::vector<FiscalBlock> fiscalMemory;
  std::vector<JournalLine> journal;

  // Clock: device time = source time + clockOffset seconds
  int64_t clockOffset = 0;

  // Document in progress and the last finished one
  Document document;
  std::vector<std::string> lastReceipt;
  uint32_t lastReceiptNumber = 0;
  Cents lastReceiptTotal = 0;
  int lastReceiptPayments = 0;
  bool duplicatePrinted = false;
  bool receiptAwaitingEnd = false;  // closed, waiting for the end-of-receipt command
};

// The device's initial settings for a factory-fresh unit.
DeviceState FactoryState(const std::string& factoryPassword);

}  // namespace fptr::sim
