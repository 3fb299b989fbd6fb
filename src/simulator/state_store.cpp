// The device's databases, settings and counters as a JSON file (fptr-sim --state).
// Written to a temporary file and renamed over the old one; a document in progress is not
// kept.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "simulator/device_model.h"
#include "simulator/sha256.h"

namespace fptr::sim {

namespace {
using nlohmann::json;

// Two random values of eight hexadecimal digits each give 16 characters; the 17th byte holds the
// terminating zero.
std::string NewSalt() {
  std::random_device random;
  char salt[17];
  std::snprintf(salt, sizeof salt, "%08x%08x", random(), random());
  return salt;
}

// The order of the six numbers is the file format, and DateFrom() reads them back by position.
json DateJson(const DateTime& t) { return json::array({t.year, t.month, t.day, t.hour, t.minute, t.second}); }

// Anything but an array of six gives a default DateTime. An element that is not a number throws,
// which makes LoadState() fail.
DateTime DateFrom(const json& j) {
  DateTime t;
  if (j.is_array() && j.size() == 6) {
    t.year = j[0].get<int>();
    t.month = j[1].get<int>();
    t.day = j[2].get<int>();
    t.hour = j[3].get<int>();
    t.minute = j[4].get<int>();
    t.second = j[5].get<int>();
  }
  return t;
}

// Tolerates a different length: a missing key changes nothing, a short array sets only the leading
// elements, and surplus values are ignored. With N = 8 and three values in the file, elements 3 to
// 7 keep what they held.
template <typename T, size_t N>
void ArrayFrom(const json& j, const char* key, std::array<T, N>* out) {
  if (!j.contains(key)) return;
  const json& a = j.at(key);
  for (size_t i = 0; i < N && i < a.size(); ++i) (*out)[i] = a[i].get<T>();
}

// The keys must match those in DayFrom(). A misspelt one raises no error there; the register would
// simply load as zero.
json DayJson(const DayRegisters& d) {
  return json{{"sales", d.sales},           {"refunds", d.refunds},       {"payments", d.payments},
              {"fiscalReceipts", d.fiscalReceipts}, {"nonFiscalReceipts", d.nonFiscalReceipts},
              {"discountCount", d.discountCount},   {"surchargeCount", d.surchargeCount},
              {"voidCount", d.voidCount},   {"discounts", d.discounts},   {"surcharges", d.surcharges},
              {"voids", d.voids},           {"cashIn", d.cashIn},         {"cashOut", d.cashOut},
              {"firstReceipt", d.firstReceipt}};
}

// Starts from fresh registers, so a key missing from the file gives an empty register, not a value
// left from before.
DayRegisters DayFrom(const json& j) {
  DayRegisters d;
  ArrayFrom(j, "sales", &d.sales);
  ArrayFrom(j, "refunds", &d.refunds);
  ArrayFrom(j, "payments", &d.payments);
  d.fiscalReceipts = j.value("fiscalReceipts", 0u);
  d.nonFiscalReceipts = j.value("nonFiscalReceipts", 0u);
  d.discountCount = j.value("discountCount", 0u);
  d.surchargeCount = j.value("surchargeCount", 0u);
  d.voidCount = j.value("voidCount", 0u);
  d.discounts = j.value("discounts", Cents{0});
  d.surcharges = j.value("surcharges", Cents{0});
  d.voids = j.value("voids", Cents{0});
  d.cashIn = j.value("cashIn", Cents{0});
  d.cashOut = j.value("cashOut", Cents{0});
  d.firstReceipt = j.value("firstReceipt", 0u);
  return d;
}

// Each key written here has its counterpart in FromJson(), and a new field has to be added to both
// or it is lost on reload. The open document and receiptAwaitingEnd are not written.
json ToJson(const DeviceState& s) {
  json j;
  // LoadState() compares this text exactly, so both places must change together.
  j["format"] = "fptr-sim state 1";
  j["lines"] = s.lines;
  json ops = json::array();
  for (const Operator& o : s.operators) {
    // Passwords are kept as a salted SHA-256, never in the clear.
    std::string salt = o.passwordSalt, hash = o.passwordHash;
    // A password held in plain form takes precedence and gets a new salt on each save, so its hash
    // in the file differs from one save to the next. Otherwise the loaded salt and hash are
    // written back unchanged. Trailing blanks are trimmed before hashing, so a check against the
    // hash must trim them too.
    if (!o.password.empty()) {
      salt = NewSalt();
      hash = Sha256Hex(salt + TrimRight(o.password));
    }
    ops.push_back({{"name", o.name}, {"passwordSalt", salt}, {"passwordHash", hash}, {"sales", o.sales},
                   {"receipts", o.receipts}});
  }
  j["operators"] = ops;
  j["vatRates"] = s.vatRates;
  j["paymentNames"] = s.paymentNames;
  j["exchangeRate"] = s.exchangeRate;
  j["parameters"] = {{"posNumber", s.parameters.posNumber}, {"options", s.parameters.options}};
  json items = json::object();
  // JSON object keys are strings, so the item number becomes text and FromJson() parses it back.
  // The tax group is written as a one-character string because a plain char would be stored as a
  // number.
  for (const auto& [number, i] : s.items)
    items[std::to_string(number)] = {{"name", i.name},           {"price", i.price},
                                     {"taxGroup", std::string(1, i.taxGroup)}, {"subgroup", i.subgroup},
                                     {"unit", i.unit},           {"flag", i.flag},
                                     {"stock", i.stock},         {"barcode", i.barcode},
                                     {"dayAmount", i.dayAmount}, {"dayQuantity", i.dayQuantity},
                                     {"totalAmount", i.totalAmount}, {"totalQuantity", i.totalQuantity},
                                     {"sales", i.sales},         {"changed", DateJson(i.changed)}};
  j["items"] = items;
  j["itemChangeCounter"] = s.itemChangeCounter;
  json clients = json::object();
  for (const auto& [number, c] : s.clients) clients[std::to_string(number)] = c.texts;
  j["clients"] = clients;
  j["logoSizes"] = s.logoSizes;
  j["receiptNumber"] = s.receiptNumber;
  j["zNumber"] = s.zNumber;
  j["xNumber"] = s.xNumber;
  j["resets"] = s.resets;
  j["lastReportDate"] = DateJson(s.lastReportDate);
  j["dayOpen"] = s.dayOpen;
  j["dayOpenedAt"] = s.dayOpenedAt;
  j["day"] = DayJson(s.day);
  j["cashInDrawer"] = s.cashInDrawer;
  j["dayItemSales"] = s.dayItemSales;
  json fm = json::array();
  for (const FiscalBlock& b : s.fiscalMemory)
    fm.push_back({{"number", b.number}, {"date", DateJson(b.date)}, {"sales", b.sales}, {"refunds", b.refunds},
                  {"vatRates", b.vatRates}, {"receipts", b.receipts}, {"lastReceipt", b.lastReceipt}});
  j["fiscalMemory"] = fm;
  json journal = json::array();
  // Journal lines are stored by position, as document, date and text, without key names;
  // FromJson() relies on that order.
  for (const JournalLine& l : s.journal) journal.push_back({l.document, DateJson(l.date), l.text});
  j["journal"] = journal;
  j["clockOffset"] = s.clockOffset;
  j["lastReceipt"] = s.lastReceipt;
  j["lastReceiptNumber"] = s.lastReceiptNumber;
  j["lastReceiptTotal"] = s.lastReceiptTotal;
  j["lastReceiptPayments"] = s.lastReceiptPayments;
  j["duplicatePrinted"] = s.duplicatePrinted;
  return j;
}

// Keys that are absent leave the value already in *s, so the caller supplies the defaults. A wrong
// type or a bad number throws and may leave *s partly filled, which is why it must be a scratch
// state and not the live one.
void FromJson(const json& j, DeviceState* s) {
  if (j.contains("lines")) {
    const json& lines = j.at("lines");
    for (size_t i = 0; i < s->lines.size() && i < lines.size(); ++i) s->lines[i] = lines[i].get<std::string>();
  }
  if (j.contains("operators")) {
    const json& ops = j.at("operators");
    for (size_t i = 0; i < s->operators.size() && i < ops.size(); ++i) {
      Operator& o = s->operators[i];
      o.name = ops[i].value("name", o.name);
      if (ops[i].contains("passwordHash")) {
        // The default password has to go. ToJson() prefers a plain password over the hash, so the
        // next save would otherwise replace the loaded hash with one of the default.
        o.password.clear();
        o.passwordSalt = ops[i].value("passwordSalt", std::string());
        o.passwordHash = ops[i].value("passwordHash", std::string());
      } else {
        // Stays in plain form in memory; the next save writes it as a salt and hash.
        o.password = ops[i].value("password", o.password);  // a hand-written file
      }
      o.sales = ops[i].value("sales", Cents{0});
      o.receipts = ops[i].value("receipts", 0u);
    }
  }
  ArrayFrom(j, "vatRates", &s->vatRates);
  ArrayFrom(j, "paymentNames", &s->paymentNames);
  s->exchangeRate = j.value("exchangeRate", s->exchangeRate);
  if (j.contains("parameters")) {
    // Keeps the number to the four digits printed on receipts: 12345 becomes 2345.
    s->parameters.posNumber = j["parameters"].value("posNumber", s->parameters.posNumber) % 10000;
    ArrayFrom(j["parameters"], "options", &s->parameters.options);
  }
  if (j.contains("items")) {
    // The file's list replaces the default one entirely, so an empty object means no items, while
    // a missing key keeps the defaults.
    s->items.clear();
    for (const auto& [key, v] : j.at("items").items()) {
      const unsigned long number = std::stoul(key);
      // Checked on the wide value before it is narrowed to 32 bits; where unsigned long has 64
      // bits, 4294967297 would otherwise turn into item 1. A key that does not start with a number
      // already throws in stoul().
      if (number < 1 || number > kItemSlots) throw std::out_of_range("item number " + key);
      ItemRecord i;
      // Cuts at 32 bytes, not characters.
      i.name = v.value("name", std::string()).substr(0, 32);
      i.price = v.value("price", Cents{0});
      const std::string tax = v.value("taxGroup", std::string("0"));
      i.taxGroup = tax.empty() ? '0' : tax[0];
      // Keeps the low seven bits, so the result is 0 to 127: 130 becomes 2.
      i.subgroup = v.value("subgroup", 0) & 0x7F;
      i.unit = v.value("unit", std::string("  "));
      i.flag = v.value("flag", 0);
      i.stock = v.value("stock", Milli{0});
      i.barcode = v.value("barcode", std::string());
      i.dayAmount = v.value("dayAmount", Cents{0});
      i.dayQuantity = v.value("dayQuantity", Milli{0});
      i.totalAmount = v.value("totalAmount", Cents{0});
      i.totalQuantity = v.value("totalQuantity", Milli{0});
      i.sales = v.value("sales", 0u);
      // The test is required: on a const json, operator[] must not be given a key that does not
      // exist.
      if (v.contains("changed")) i.changed = DateFrom(v["changed"]);
      s->items[static_cast<uint32_t>(number)] = i;
    }
  }
  s->itemChangeCounter = j.value("itemChangeCounter", s->itemChangeCounter);
  if (j.contains("clients")) {
    s->clients.clear();
    for (const auto& [key, v] : j.at("clients").items()) {
      const unsigned long number = std::stoul(key);
      if (number < 1 || number > kClientSlots) throw std::out_of_range("client number " + key);
      ClientRecord c;
      // Missing texts stay empty, and those after the fifth are ignored.
      for (size_t i = 0; i < 5 && i < v.size(); ++i) c.texts[i] = v[i].get<std::string>();
      s->clients[static_cast<uint32_t>(number)] = c;
    }
  }
  ArrayFrom(j, "logoSizes", &s->logoSizes);
  s->receiptNumber = j.value("receiptNumber", s->receiptNumber);
  s->zNumber = j.value("zNumber", s->zNumber);
  s->xNumber = j.value("xNumber", s->xNumber);
  s->resets = j.value("resets", s->resets);
  if (j.contains("lastReportDate")) s->lastReportDate = DateFrom(j["lastReportDate"]);
  s->dayOpen = j.value("dayOpen", s->dayOpen);
  // Restored with dayOpen so that the 24-hour limit in OpenFiscal() goes on counting from the real
  // opening after a restart.
  s->dayOpenedAt = j.value("dayOpenedAt", s->dayOpenedAt);
  if (j.contains("day")) s->day = DayFrom(j["day"]);
  s->cashInDrawer = j.value("cashInDrawer", s->cashInDrawer);
  s->dayItemSales = j.value("dayItemSales", s->dayItemSales);
  if (j.contains("fiscalMemory")) {
    // The blocks are loaded in file order, which PrintBlocks() relies on for the first and last
    // number of its range.
    s->fiscalMemory.clear();
    for (const json& b : j["fiscalMemory"]) {
      FiscalBlock block;
      block.number = b.value("number", 0u);
      // A missing date becomes a null value, for which DateFrom() returns the default.
      block.date = DateFrom(b.value("date", json()));
      ArrayFrom(b, "sales", &block.sales);
      ArrayFrom(b, "refunds", &block.refunds);
      ArrayFrom(b, "vatRates", &block.vatRates);
      block.receipts = b.value("receipts", 0u);
      block.lastReceipt = b.value("lastReceipt", 0u);
      s->fiscalMemory.push_back(block);
    }
  }
  if (j.contains("journal")) {
    s->journal.clear();
    // at() throws on an entry with fewer than three elements, so a damaged journal makes the load
    // fail and no line is dropped silently.
    for (const json& l : j["journal"])
      s->journal.push_back(JournalLine{l.at(0).get<uint32_t>(), DateFrom(l.at(1)), l.at(2).get<std::string>()});
  }
  s->clockOffset = j.value("clockOffset", s->clockOffset);
  if (j.contains("lastReceipt")) s->lastReceipt = j["lastReceipt"].get<std::vector<std::string>>();
  s->lastReceiptNumber = j.value("lastReceiptNumber", s->lastReceiptNumber);
  s->lastReceiptTotal = j.value("lastReceiptTotal", s->lastReceiptTotal);
  s->lastReceiptPayments = j.value("lastReceiptPayments", s->lastReceiptPayments);
  // Kept across restarts so that reloading does not allow a second duplicate of the same receipt.
  s->duplicatePrinted = j.value("duplicatePrinted", s->duplicatePrinted);
}
}  // namespace

// Returns false and fills *error on a failed write or rename; error may be null. The old file
// stays in place until the new one is completely written.
bool DeviceModel::SaveState(const std::string& path, std::string* error) const {
  std::string text;
  {
    // The lock covers only the conversion to text, so slow file access does not hold up the
    // device.
    std::lock_guard<std::mutex> lock(mutex_);
    text = ToJson(device_.state()).dump(1);
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    // Flushed before the check because a full disk may show only when the buffered data is written
    // out.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The stream was closed at the end of the block above, so the temporary file is complete before
  // it takes the final name.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The file is read into a separate state that replaces the device's only after all of it has been
// accepted, so a file that fails to load leaves the device as it was.
bool DeviceModel::LoadState(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  try {
    const json j = json::parse(in);
    // is_object() has to come first, because value() throws on anything but an object.
    if (!j.is_object() || j.value("format", std::string()) != "fptr-sim state 1") {
      if (error) *error = path + " is not an fptr-sim state file";
      return false;
    }
    // Values missing from the file therefore come from the factory state and not from what the
    // device currently holds.
    DeviceState state = FactoryState(options_.factoryPassword);
    FromJson(j, &state);
    // Taken only for the replacement; parsing works on local data and needs no lock.
    std::lock_guard<std::mutex> lock(mutex_);
    device_.ReplaceState(std::move(state));
  } catch (const std::exception& e) {
    // Malformed JSON, wrong types and out-of-range item or client numbers all end up here.
    if (error) *error = path + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace fptr::sim
