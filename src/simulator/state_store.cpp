// The device's databases, settings and counters as a JSON file (fptr-sim --state).
// Written to a temporary file and renamed over the old one; a document in progress is not
// kept. Texts are kept in UTF-8, decoded from the device's code page (ModelOptions::codePage)
// and encoded into it again on load; a file of the earlier form, whose texts were the device's
// bytes, is read as well. A number that does not fit its field refuses the file with a clear
// error; no content ever stops the simulator.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "platform/posix/iconv_code_page.h"
#include "platform/utf8.h"
#include "simulator/device_model.h"
#include "simulator/sha256.h"

namespace fptr::sim {

namespace {
using nlohmann::json;

constexpr const char* kFormat = "fptr-sim state 2";        // texts in UTF-8
constexpr const char* kEarlierFormat = "fptr-sim state 1";  // texts as the device's bytes

// A number of the file as a field of type T; a value that does not fit (a price of -1e20, a
// count of 5e9) is refused, never converted out of range.
template <typename T>
T Get(const json& v, const std::string& what) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    using Limits = std::numeric_limits<T>;
    bool fits = true;
    if (v.is_number_float()) {
      // Below max + 1, which a double holds exactly (max itself it may round up).
      const double d = v.get<double>();
      fits = d >= static_cast<double>(Limits::min()) && d < 2.0 * static_cast<double>(Limits::max() / 2 + 1);
    } else if (v.is_number_unsigned()) {
      fits = v.get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    } else if (v.is_number_integer()) {
      const int64_t i = v.get<int64_t>();
      fits = i < 0 ? i >= static_cast<int64_t>(Limits::min()) : static_cast<uint64_t>(i) <= static_cast<uint64_t>(Limits::max());
    }
    if (!fits) throw std::out_of_range(what + ": " + v.dump() + " is out of range");
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v.is_number() && !std::isfinite(v.get<double>())) throw std::out_of_range(what + ": not a finite number");
  }
  return v.get<T>();
}

// The value of key as a field of type T, or fallback when the key is absent.
template <typename T>
T Value(const json& j, const char* key, const T& fallback) {
  if (!j.is_object() || !j.contains(key)) return fallback;
  return Get<T>(j.at(key), key);
}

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

DateTime DateFrom(const json& j) {
  DateTime t;
  if (j.is_array() && j.size() == 6) {
    t.year = Get<int>(j[0], "date");
    t.month = Get<int>(j[1], "date");
    t.day = Get<int>(j[2], "date");
    t.hour = Get<int>(j[3], "date");
    t.minute = Get<int>(j[4], "date");
    t.second = Get<int>(j[5], "date");
  }
  return t;
}

template <typename T, size_t N>
void ArrayFrom(const json& j, const char* key, std::array<T, N>* out) {
  if (!j.contains(key)) return;
  const json& a = j.at(key);
  for (size_t i = 0; i < N && i < a.size(); ++i) (*out)[i] = Get<T>(a[i], key);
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

DayRegisters DayFrom(const json& j) {
  DayRegisters d;
  ArrayFrom(j, "sales", &d.sales);
  ArrayFrom(j, "refunds", &d.refunds);
  ArrayFrom(j, "payments", &d.payments);
  d.fiscalReceipts = Value(j, "fiscalReceipts", 0u);
  d.nonFiscalReceipts = Value(j, "nonFiscalReceipts", 0u);
  d.discountCount = Value(j, "discountCount", 0u);
  d.surchargeCount = Value(j, "surchargeCount", 0u);
  d.voidCount = Value(j, "voidCount", 0u);
  d.discounts = Value(j, "discounts", Cents{0});
  d.surcharges = Value(j, "surcharges", Cents{0});
  d.voids = Value(j, "voids", Cents{0});
  d.cashIn = Value(j, "cashIn", Cents{0});
  d.cashOut = Value(j, "cashOut", Cents{0});
  d.firstReceipt = Value(j, "firstReceipt", 0u);
  return d;
}

// Texts between the device's code page and UTF-8. A byte the code page does not define
// becomes U+FFFD, a character it lacks '?'; with the code page unknown here, bytes that are
// not UTF-8 become U+FFFD and UTF-8 stays as it is.
class StateTexts {
 public:
  explicit StateTexts(uint32_t codePage) : codePage_(codePage) {}
  std::string ToUtf8(const std::string& device) {
    std::u16string wide;
    if (!codePages_.ToWide(codePage_, device.data(), device.size(), &wide)) WideFromUtf8(device, &wide);
    return Utf8FromWide(wide);
  }
  std::string ToDevice(const std::string& utf8) {
    std::u16string wide;
    WideFromUtf8(utf8, &wide);
    std::string device;
    return codePages_.FromWide(codePage_, wide.data(), wide.size(), &device) ? device : utf8;
  }

 private:
  IconvCodePage codePages_;
  uint32_t codePage_;
};

// Applies convert to every text of the state (not to the password, whose hash is of the
// device's bytes).
void ConvertTexts(DeviceState* s, const std::function<std::string(const std::string&)>& convert) {
  for (std::string& line : s->lines) line = convert(line);
  for (Operator& o : s->operators) o.name = convert(o.name);
  for (std::string& name : s->paymentNames) name = convert(name);
  for (auto& [number, item] : s->items) {
    item.name = convert(item.name);
    item.unit = convert(item.unit);
    item.barcode = convert(item.barcode);
  }
  for (auto& [number, client] : s->clients)
    for (std::string& text : client.texts) text = convert(text);
  for (JournalLine& line : s->journal) line.text = convert(line.text);
  for (std::string& line : s->lastReceipt) line = convert(line);
}

json ToJson(const DeviceState& s) {
  json j;
  j["format"] = kFormat;
  j["lines"] = s.lines;
  json ops = json::array();
  for (const Operator& o : s.operators) {
    // Passwords are kept as a salted SHA-256, never in the clear.
    std::string salt = o.passwordSalt, hash = o.passwordHash;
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

void FromJson(const json& j, DeviceState* s) {
  if (j.contains("lines")) {
    const json& lines = j.at("lines");
    for (size_t i = 0; i < s->lines.size() && i < lines.size(); ++i) s->lines[i] = lines[i].get<std::string>();
  }
  if (j.contains("operators")) {
    const json& ops = j.at("operators");
    for (size_t i = 0; i < s->operators.size() && i < ops.size(); ++i) {
      Operator& o = s->operators[i];
      o.name = Value(ops[i], "name", o.name);
      if (ops[i].contains("passwordHash")) {
        o.password.clear();
        o.passwordSalt = Value(ops[i], "passwordSalt", std::string());
        o.passwordHash = Value(ops[i], "passwordHash", std::string());
      } else {
        o.password = Value(ops[i], "password", o.password);  // a hand-written file
      }
      o.sales = Value(ops[i], "sales", Cents{0});
      o.receipts = Value(ops[i], "receipts", 0u);
    }
  }
  ArrayFrom(j, "vatRates", &s->vatRates);
  ArrayFrom(j, "paymentNames", &s->paymentNames);
  s->exchangeRate = Value(j, "exchangeRate", s->exchangeRate);
  if (j.contains("parameters")) {
    s->parameters.posNumber = Value(j["parameters"], "posNumber", s->parameters.posNumber) % 10000;
    ArrayFrom(j["parameters"], "options", &s->parameters.options);
  }
  if (j.contains("items")) {
    s->items.clear();
    for (const auto& [key, v] : j.at("items").items()) {
      const unsigned long number = std::stoul(key);
      if (number < 1 || number > kItemSlots) throw std::out_of_range("item number " + key);
      ItemRecord i;
      i.name = Value(v, "name", std::string());  // cut to 32 device characters once encoded
      i.price = Value(v, "price", Cents{0});
      const std::string tax = Value(v, "taxGroup", std::string("0"));
      i.taxGroup = tax.empty() ? '0' : tax[0];
      i.subgroup = Value(v, "subgroup", 0) & 0x7F;
      i.unit = Value(v, "unit", std::string("  "));
      i.flag = Value(v, "flag", 0);
      i.stock = Value(v, "stock", Milli{0});
      i.barcode = Value(v, "barcode", std::string());
      i.dayAmount = Value(v, "dayAmount", Cents{0});
      i.dayQuantity = Value(v, "dayQuantity", Milli{0});
      i.totalAmount = Value(v, "totalAmount", Cents{0});
      i.totalQuantity = Value(v, "totalQuantity", Milli{0});
      i.sales = Value(v, "sales", 0u);
      if (v.contains("changed")) i.changed = DateFrom(v["changed"]);
      s->items[static_cast<uint32_t>(number)] = i;
    }
  }
  s->itemChangeCounter = Value(j, "itemChangeCounter", s->itemChangeCounter);
  if (j.contains("clients")) {
    s->clients.clear();
    for (const auto& [key, v] : j.at("clients").items()) {
      const unsigned long number = std::stoul(key);
      if (number < 1 || number > kClientSlots) throw std::out_of_range("client number " + key);
      ClientRecord c;
      for (size_t i = 0; i < 5 && i < v.size(); ++i) c.texts[i] = v[i].get<std::string>();
      s->clients[static_cast<uint32_t>(number)] = c;
    }
  }
  ArrayFrom(j, "logoSizes", &s->logoSizes);
  s->receiptNumber = Value(j, "receiptNumber", s->receiptNumber);
  s->zNumber = Value(j, "zNumber", s->zNumber);
  s->xNumber = Value(j, "xNumber", s->xNumber);
  s->resets = Value(j, "resets", s->resets);
  if (j.contains("lastReportDate")) s->lastReportDate = DateFrom(j["lastReportDate"]);
  s->dayOpen = Value(j, "dayOpen", s->dayOpen);
  s->dayOpenedAt = Value(j, "dayOpenedAt", s->dayOpenedAt);
  if (j.contains("day")) s->day = DayFrom(j["day"]);
  s->cashInDrawer = Value(j, "cashInDrawer", s->cashInDrawer);
  s->dayItemSales = Value(j, "dayItemSales", s->dayItemSales);
  if (j.contains("fiscalMemory")) {
    s->fiscalMemory.clear();
    for (const json& b : j["fiscalMemory"]) {
      FiscalBlock block;
      block.number = Value(b, "number", 0u);
      block.date = DateFrom(Value(b, "date", json()));
      ArrayFrom(b, "sales", &block.sales);
      ArrayFrom(b, "refunds", &block.refunds);
      ArrayFrom(b, "vatRates", &block.vatRates);
      block.receipts = Value(b, "receipts", 0u);
      block.lastReceipt = Value(b, "lastReceipt", 0u);
      s->fiscalMemory.push_back(block);
    }
  }
  if (j.contains("journal")) {
    s->journal.clear();
    for (const json& l : j["journal"])
      s->journal.push_back(JournalLine{Get<uint32_t>(l.at(0), "journal"), DateFrom(l.at(1)), l.at(2).get<std::string>()});
  }
  s->clockOffset = Value(j, "clockOffset", s->clockOffset);
  if (j.contains("lastReceipt")) s->lastReceipt = j["lastReceipt"].get<std::vector<std::string>>();
  s->lastReceiptNumber = Value(j, "lastReceiptNumber", s->lastReceiptNumber);
  s->lastReceiptTotal = Value(j, "lastReceiptTotal", s->lastReceiptTotal);
  s->lastReceiptPayments = Value(j, "lastReceiptPayments", s->lastReceiptPayments);
  s->duplicatePrinted = Value(j, "duplicatePrinted", s->duplicatePrinted);
}
}  // namespace

bool DeviceModel::SaveState(const std::string& path, std::string* error) const {
  std::string text;
  try {
    DeviceState state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state = device_.state();
    }
    StateTexts texts(options_.codePage);
    ConvertTexts(&state, [&](const std::string& device) { return texts.ToUtf8(device); });
    // Every text is UTF-8 by now; should one not be, it is written with U+FFFD in its place.
    text = ToJson(state).dump(1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    if (error) *error = "cannot save the state to " + path + ": " + e.what();
    return false;
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool DeviceModel::LoadState(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  StateTexts texts(options_.codePage);
  try {
    // A file of the earlier form may hold the device's own bytes, which are not UTF-8: its
    // texts are decoded from the code page (the JSON around them is ASCII either way).
    std::u16string ignored;
    if (!WideFromUtf8(text, &ignored)) text = texts.ToUtf8(text);
    const json j = json::parse(text);
    const std::string format = j.is_object() ? Value(j, "format", std::string()) : std::string();
    if (format != kFormat && format != kEarlierFormat) {
      if (error) *error = path + " is not an fptr-sim state file";
      return false;
    }
    DeviceState state = FactoryState(options_.factoryPassword);
    FromJson(j, &state);
    ConvertTexts(&state, [&](const std::string& utf8) { return texts.ToDevice(utf8); });
    for (auto& [number, item] : state.items)
      if (item.name.size() > 32) item.name.resize(32);
    std::lock_guard<std::mutex> lock(mutex_);
    device_.ReplaceState(std::move(state));
  } catch (const std::exception& e) {
    if (error) *error = path + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace fptr::sim
