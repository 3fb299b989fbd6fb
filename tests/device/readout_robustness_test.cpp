// Every answer parser on arbitrary and damaged answers: it returns 0 or 262 (257 only for a
// missing place), never reads outside the answer (the sanitizer builds check) and never
// delivers a value that is not a finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "device/readout_commands.h"
#include "device/receipt_commands.h"

namespace fptr {
namespace {

// Seeds for the damage test below, which cuts each text at every length and then overwrites bytes
// in it. No entry is tied to one parser, since ParseEverything hands each text to all of them. An
// entry must not be empty, because the damage loop takes a remainder by its size.
const std::vector<std::string> kValidAnswers = {
    "1;17;1.00;2.00;3.00;4.00;5.00;6.00;7.00;8.00;1;0;0;1;0;0;1;12.50;3;99",
    "1;5;1;2;3;4;5;6;7;8;9;0;1;0;0;0;0;1;3.5;4",
    "20.00%;9.00%;0.00%;1.00%;2.00%;3.00%;4.00%;5.00",
    "0012;1;0;1;0;0;1;0;1;1",
    "CASH      ;CARD      ;CHECK     ;COUPON    ;CREDIT    ;BONUS     ;GIFT      ",
    "00042;Chocolate bar with n;0000002.50;2;0000010.00;000003.000;0000000012;05-03-24 14:07;\x81;kg;"
    "uts-100g-bar;000001.000;x0000004.50;;0000005.50;x7;380000000001",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ;00017;01000;0050",
    "1;5;6;12.50;7;13.25;8;14.75",
    "05-03-24;123;456",
    "05-03-24 14:07",
};

bool Finite(double v) { return std::isfinite(v); }

void CheckResult(int32_t r) { EXPECT_TRUE(r == 0 || r == 262) << r; }

// Feeds one answer to every parser; the answer sits at the end of a heap block of exactly its
// length, so that a read past it shows in the sanitizer builds.
void ParseEverything(const std::string& text) {
  std::vector<uint8_t> block(text.begin(), text.end());
  // data() of an empty vector may or may not be null, so the empty answer is fixed as a null
  // pointer with length 0.
  const uint8_t* a = block.empty() ? nullptr : block.data();
  const int32_t n = static_cast<int32_t>(block.size());
  for (bool country : {false, true}) {
    ReceiptRecord receipt;
    CheckResult(ParseCurrentReceipt(a, n, country, &receipt));
    for (double g : receipt.groupAmounts) EXPECT_TRUE(Finite(g));
    EXPECT_TRUE(Finite(receipt.amount));
    // The zeros matter: a parser that returns 262 may leave the array as it was, and the finite
    // check reads all eight places either way.
    double rates[8] = {};
    CheckResult(ParseVatRates(a, n, country, rates));
    for (double r : rates) EXPECT_TRUE(Finite(r));
    double totals[8] = {};
    CheckResult(ParseDailyTotals(a, n, country, totals));
  }
  DeviceParameters p;
  CheckResult(ParseParameters(a, n, &p));
  EXPECT_LE(p.posNumber, 9999) << "four digits at most";
  PaymentNames names;
  CheckResult(ParsePaymentNames(a, n, &names));
  for (const auto& name : names.names) EXPECT_LE(name.size(), 10u);
  for (bool withSubgroup : {false, true}) {
    ItemRecord item;
    CheckResult(ParseItem(a, n, withSubgroup, &item));
    EXPECT_TRUE(Finite(item.price) && Finite(item.number) && Finite(item.number118));
    EXPECT_LE(item.name.size(), 32u);
  }
  ClientRecord client;
  CheckResult(ParseClient(a, n, &client));
  DeviceCounters counters;
  CheckResult(ParseCounters(a, n, &counters));
  uint32_t u = 0;
  CheckResult(ParseReceiptNumber(a, n, &u));
  CheckResult(ParseFreeFiscalMemory(a, n, &u));
  LastReport last;
  CheckResult(ParseLastReport(a, n, &last));
  DeviceDateTime when;
  CheckResult(ParseDateTime(a, n, &when));
  std::string s;
  CheckResult(ParseOperatorName(a, n, &s));
  EXPECT_LE(s.size(), 20u);
  // The string still holds the operator name, up to 20 characters, which could break the limit of
  // 12 if the next parser refuses the answer and writes nothing.
  s.clear();
  CheckResult(ParsePrinterNumber(a, n, &s));
  EXPECT_LE(s.size(), 12u);
  EXPECT_LE(ParseDeviceInformationText(a, n).size(), 15u);
  uint16_t id = 0;
  int32_t items = 0, clients = 0;
  CheckResult(ParseDeviceInformationNumbers(a, n, &id, &items, &clients));
  // No result is tested here or for the extended status; the calls still let a sanitizer build
  // catch an access out of bounds.
  ParseIdentification(a, n);
  uint8_t status[4];
  ParseExtendedStatus(a, n, status);
  uint8_t raw[8];
  EXPECT_LE(ParseStatus(a, n, raw, sizeof raw), 8u);
  double subtotal = 0;
  CheckResult(ParseSubtotal(a, n, &subtotal));
  EXPECT_TRUE(Finite(subtotal));
}

TEST(ReadoutRobustness, ArbitraryAnswers) {
  // The standard fixes the output of mt19937 for a given seed, so a failing round comes back on
  // the next run.
  std::mt19937 random(20261222);
  const std::string alphabet = "0123456789;.-+%:eE #\t\r\x81\xFF";
  for (int round = 0; round < 3000; ++round) {
    size_t length = random() % 249;
    std::string text(length, '\0');
    for (char& c : text)
      c = (random() % 4 == 0) ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    ParseEverything(text);
  }
}

TEST(ReadoutRobustness, DamagedValidAnswers) {
  std::mt19937 random(7);
  for (const std::string& valid : kValidAnswers) {
    // The inclusive end covers both the empty answer, at cut 0, and the whole text.
    for (size_t cut = 0; cut <= valid.size(); ++cut) ParseEverything(valid.substr(0, cut));
    for (int round = 0; round < 300; ++round) {
      std::string damaged = valid;
      for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
      ParseEverything(damaged);
    }
  }
  // 248 nines still fit a double, at about 1e248, but overflow a 64-bit integer. The next text
  // carries an exponent far beyond the range of double, so a parser that reads it as a number must
  // not let infinity through.
  ParseEverything(std::string(248, '9'));
  ParseEverything(std::string(248, '1') + "e99999");
}

}  // namespace
}  // namespace fptr
