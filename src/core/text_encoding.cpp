#include "core/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "platform/text_format.h"

namespace fptr {

std::atomic<uint32_t> DeviceCodePage{0};

namespace {

constexpr uint32_t kCyrillic = 1251;
constexpr uint32_t kUtf8 = 65001;

// The bytes 0x80..0xBF of Windows-1251, except 0x98 (unassigned there), which reads as a
// space. Bytes below 0x80 are themselves; 0xC0..0xFF are U+0410..U+044F.
constexpr char16_t kCyrillicTable[64] = {
    u'\x0402', u'\x0403', u'\x201A', u'\x0453', u'\x201E', u'\x2026', u'\x2020', u'\x2021',  // 0x80
    u'\x20AC', u'\x2030', u'\x0409', u'\x2039', u'\x040A', u'\x040C', u'\x040B', u'\x040F',  // 0x88
    u'\x0452', u'\x2018', u'\x2019', u'\x201C', u'\x201D', u'\x2022', u'\x2013', u'\x2014',  // 0x90
    u'\x0020', u'\x2122', u'\x0459', u'\x203A', u'\x045A', u'\x045C', u'\x045B', u'\x045F',  // 0x98
    u'\x00A0', u'\x040E', u'\x045E', u'\x0408', u'\x00A4', u'\x0490', u'\x00A6', u'\x00A7',  // 0xA0
    u'\x0401', u'\x00A9', u'\x0404', u'\x00AB', u'\x00AC', u'\x00AD', u'\x00AE', u'\x0407',  // 0xA8
    u'\x00B0', u'\x00B1', u'\x0406', u'\x0456', u'\x0491', u'\x00B5', u'\x00B6', u'\x00B7',  // 0xB0
    u'\x0451', u'\x2116', u'\x0454', u'\x00BB', u'\x0458', u'\x0405', u'\x0455', u'\x0457',  // 0xB8
};

// The registered code page seams, most recent last, each with the number of holders. Every
// conversion holds the mutex shared while it uses the active seam, so a seam cannot be
// unregistered (and then destroyed by its owner) in the middle of a conversion.
std::shared_mutex registrationMutex;
std::vector<std::pair<CodePage*, int>> registrations;
std::atomic<CodePage*> activeCodePage{nullptr};

// Conversion buffers of the calling thread; they keep their capacity between calls.
thread_local std::string narrowBuffer;
thread_local std::u16string wideBuffer;

// How a conversion runs: through the platform's seam, or with the built-in table when the
// device code page is 1251 and the platform lacks it. Chosen afresh for every conversion.
struct Route {
  CodePage* seam;
  uint32_t codePage;
  bool table;
};

// The caller holds registrationMutex (shared) for as long as it uses the route.
Route ChooseRoute() {
  CodePage* seam = activeCodePage.load();
  uint32_t codePage = DeviceCodePage.load();
  return {seam, codePage, codePage == kCyrillic && !(seam && seam->IsInstalled(kCyrillic))};
}

char TableMap(char16_t c) {
  if (c < 0x7F) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<char>((c & 0xFF) - 0x50);
  for (size_t i = 0; i < std::size(kCyrillicTable); ++i) {
    if (kCyrillicTable[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char16_t TableMap(char byte) {
  auto b = static_cast<unsigned char>(byte);
  if (b < 0x80) return b;
  if (b >= 0xC0) return static_cast<char16_t>(b + 0x350);
  return kCyrillicTable[b - 0x80];
}

bool PlatformConvert(const Route& route, const char16_t* text, size_t count, std::string* out) {
  return route.seam && route.seam->FromWide(route.codePage, text, count, out);
}

bool PlatformConvert(const Route& route, const char* text, size_t count, std::u16string* out) {
  return route.seam && route.seam->ToWide(route.codePage, text, count, out);
}

// Where a converted text that does not fit is cut: never inside a UTF-8 character or a
// surrogate pair.
size_t CutPoint(uint32_t codePage, const std::string& text, size_t n) {
  if (codePage == kUtf8 && n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  return n;
}

size_t CutPoint(uint32_t, const std::u16string& text, size_t n) {
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return n;
}

std::string& BufferFor(char*) { return narrowBuffer; }
std::u16string& BufferFor(char16_t*) { return wideBuffer; }

template <class In>
size_t Length(const In* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Converts a terminated text into a terminated target of capacity units, cut to fit.
template <class In, class Out>
size_t ConvertTerminated(const In* source, Out* target, size_t capacity) {
  if (capacity == 0) return 0;
  target[0] = 0;
  if (!source) return 1;
  std::shared_lock<std::shared_mutex> inUse(registrationMutex);
  Route route = ChooseRoute();
  size_t n = 0;
  if (route.table) {
    for (; source[n] != 0 && n + 1 < capacity; ++n) target[n] = TableMap(source[n]);
  } else {
    std::basic_string<Out>& converted = BufferFor(target);
    if (!PlatformConvert(route, source, Length(source), &converted)) return 0;
    n = CutPoint(route.codePage, converted, std::min(converted.size(), capacity - 1));
    std::copy(converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(n), target);
  }
  target[n] = 0;
  return n + 1;
}

}  // namespace

void RegisterTextCodePage(CodePage* codePage) {
  if (!codePage) return;
  std::unique_lock<std::shared_mutex> lock(registrationMutex);
  auto found = std::find_if(registrations.begin(), registrations.end(),
                            [codePage](const auto& r) { return r.first == codePage; });
  if (found != registrations.end()) {
    std::pair<CodePage*, int> entry = *found;
    registrations.erase(found);
    registrations.push_back({entry.first, entry.second + 1});
  } else {
    registrations.push_back({codePage, 1});
  }
  activeCodePage.store(codePage);
}

void UnregisterTextCodePage(CodePage* codePage) {
  if (!codePage) return;
  std::unique_lock<std::shared_mutex> lock(registrationMutex);
  auto found = std::find_if(registrations.begin(), registrations.end(),
                            [codePage](const auto& r) { return r.first == codePage; });
  if (found == registrations.end()) return;
  if (--found->second == 0) registrations.erase(found);
  activeCodePage.store(registrations.empty() ? nullptr : registrations.back().first);
}

size_t ToDeviceText(const char16_t* source, char* target, size_t capacity) {
  return ConvertTerminated(source, target, capacity);
}

size_t ToDeviceText(const std::u16string& source, char* target, size_t capacity) {
  return ToDeviceText(source.c_str(), target, capacity);
}

size_t FromDeviceText(const char* source, char16_t* target, size_t capacity) {
  return ConvertTerminated(source, target, capacity);
}

std::u16string FromDeviceText(const char* source, size_t length) {
  std::u16string text;
  if (!source) return text;
  std::shared_lock<std::shared_mutex> inUse(registrationMutex);
  Route route = ChooseRoute();
  if (!route.table) {
    PlatformConvert(route, source, length, &text);
    return text;
  }
  text.resize(length);
  for (size_t i = 0; i < length; ++i) text[i] = TableMap(source[i]);
  return text;
}

namespace {

std::u16string Widen(const char* ascii, int length) {
  std::u16string text;
  if (length <= 0) return text;
  text.assign(ascii, ascii + length);
  return text;
}

}  // namespace

// "%W.Df" and "%Wi" with the width and decimals filled in; the decimal point is '.' in
// every locale.
std::u16string FloatText(double value, int width, int decimals) {
  const std::string text = FormatText("%*.*f", std::clamp(width, 0, 64), std::clamp(decimals, 0, 17), value);
  return Widen(text.data(), static_cast<int>(text.size()));
}

std::u16string IntegerText(int32_t value, int width) {
  const std::string text = FormatText("%*i", std::clamp(width, 0, 64), value);
  return Widen(text.data(), static_cast<int>(text.size()));
}

size_t TrimTrailingBlanks(char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  text[n] = 0;
  return n;
}

}  // namespace fptr
