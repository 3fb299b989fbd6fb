/*
 * Converts text between UTF-16 and numbered code pages with iconv. Each public call takes the
 * mutex and asks Find for the page's pair of descriptors, which come from the cache or are opened
 * through EncodingName. FromWide and ToWide then run the same loop: convert as far as iconv gets,
 * enlarge the output when it is full, put a replacement for input that cannot be converted, and
 * resume behind it. The lock must cover the whole conversion, since a descriptor carries state and
 * the cache may move when it grows.
 */
#include "platform/posix/iconv_code_page.h"

#include <bit>
#include <cerrno>

#include "platform/posix/ansi_code_page.h"

namespace fptr {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// UTF-16 in the host's byte order, without a byte order mark.
constexpr const char* kWide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct CodePageName {
  uint32_t codePage;
  const char* name;
};

constexpr CodePageName kNames[] = {
    {437, "CP437"},   {737, "CP737"},   {775, "CP775"},     {850, "CP850"},     {852, "CP852"},
    {855, "CP855"},   {857, "CP857"},   {860, "CP860"},     {861, "CP861"},     {862, "CP862"},
    {863, "CP863"},   {864, "CP864"},   {865, "CP865"},     {866, "CP866"},     {869, "CP869"},
    {874, "CP874"},   {932, "CP932"},   {936, "CP936"},     {949, "CP949"},     {950, "CP950"},
    {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"},   {1253, "CP1253"},   {1254, "CP1254"},
    {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"},   {1258, "CP1258"},   {20127, "ASCII"},
    {20866, "KOI8-R"}, {21866, "KOI8-U"}, {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28605, "ISO-8859-15"},
    {54936, "GB18030"}, {65001, "UTF-8"},
};

// One UTF-16 unit of the given byte order, read from raw bytes.
char16_t UnitAt(const char* bytes) {
  auto lo = static_cast<unsigned char>(bytes[0]);
  auto hi = static_cast<unsigned char>(bytes[1]);
  return std::endian::native == std::endian::little ? static_cast<char16_t>(lo | (hi << 8))
                                                     : static_cast<char16_t>(hi | (lo << 8));
}

}  // namespace

// Each descriptor is tested by itself, because one direction may have opened where the other
// failed.
IconvCodePage::~IconvCodePage() {
  for (Converters& c : converters_) {
    if (c.fromWide != kNoConverter) iconv_close(c.fromWide);
    if (c.toWide != kNoConverter) iconv_close(c.toWide);
  }
}

const char* IconvCodePage::EncodingName(uint32_t codePage) {
  if (codePage == 0) codePage = ProcessAnsiCodePage();
  for (const CodePageName& entry : kNames) {
    if (entry.codePage == codePage) return entry.name;
  }
  return nullptr;
}

// The result points into converters_, so it holds only until the next Find adds an entry. Number 0
// is cached under its own entry, apart from the page it resolves to.
const IconvCodePage::Converters& IconvCodePage::Find(uint32_t codePage) {
  for (const Converters& c : converters_) {
    if (c.codePage == codePage) return c;
  }
  Converters c;
  c.codePage = codePage;
  if (const char* name = EncodingName(codePage)) {
    c.fromWide = iconv_open(name, kWide);
    c.toWide = iconv_open(kWide, name);
    c.available = c.fromWide != kNoConverter && c.toWide != kNoConverter;
  }
  // Unavailable pages are stored too, so a failed lookup is not repeated and its answer stays the
  // same for the life of the object.
  converters_.push_back(c);
  return converters_.back();
}

bool IconvCodePage::IsInstalled(uint32_t codePage) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Find(codePage).available;
}

// The output is emptied before the availability check, so a false return leaves an empty string.
// Characters that cannot be converted do not make the call fail.
bool IconvCodePage::FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Converters& c = Find(codePage);
  out->clear();
  if (!c.available) return false;
  iconv(c.fromWide, nullptr, nullptr, nullptr, nullptr);  // back to the initial state

  // Up to 4 bytes per UTF-16 unit covers UTF-8 and GB18030; grown if ever short.
  out->resize(count * 4 + 8);
  auto* in = reinterpret_cast<char*>(const_cast<char16_t*>(text));
  size_t inLeft = count * sizeof(char16_t);
  size_t written = 0;
  for (;;) {
    // Computed afresh in each round, because a resize may have moved the buffer. iconv itself
    // advances in and inLeft, so the next call continues where the last one stopped.
    char* dst = out->data() + written;
    size_t dstLeft = out->size() - written;
    size_t result = iconv(c.fromWide, &in, &inLeft, &dst, &dstLeft);
    written = out->size() - dstLeft;
    if (result != static_cast<size_t>(-1) || inLeft == 0) break;
    if (errno == E2BIG) {
      out->resize(out->size() * 2);
    } else if (errno == EILSEQ || errno == EINVAL) {
      // A character the code page lacks, or a lone surrogate: one '?' for the character.
      size_t skip = sizeof(char16_t);
      // The units D83D DE00 form one character, so 4 bytes are skipped for a single '?'. D83D
      // followed by a plain letter skips only 2, and the letter is converted in the next round.
      if (inLeft >= 4) {
        char16_t unit = UnitAt(in);
        char16_t next = UnitAt(in + 2);
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) skip = 4;
      }
      in += skip;
      inLeft = inLeft > skip ? inLeft - skip : 0;
      if (written == out->size()) out->resize(out->size() * 2);
      (*out)[written++] = '?';
    } else {
      break;
    }
  }
  out->resize(written);
  return true;
}

bool IconvCodePage::ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Converters& c = Find(codePage);
  out->clear();
  if (!c.available) return false;
  // Clears any shift state that an earlier conversion with this descriptor left behind.
  iconv(c.toWide, nullptr, nullptr, nullptr, nullptr);

  // At most one UTF-16 unit per byte, except 4-byte sequences that make a surrogate pair.
  out->resize(count + 8);
  char* in = const_cast<char*>(text);
  size_t inLeft = count;
  size_t written = 0;  // in UTF-16 units
  for (;;) {
    char* dst = reinterpret_cast<char*>(out->data() + written);
    size_t dstLeft = (out->size() - written) * sizeof(char16_t);
    size_t result = iconv(c.toWide, &in, &inLeft, &dst, &dstLeft);
    // dstLeft is in bytes but written is in units: with room for 11 units and 16 bytes left, 11 -
    // 8 = 3 units are written.
    written = out->size() - dstLeft / sizeof(char16_t);
    if (result != static_cast<size_t>(-1) || inLeft == 0) break;
    if (errno == E2BIG) {
      out->resize(out->size() * 2);
    } else if (errno == EILSEQ || errno == EINVAL) {
      // A byte that is not valid here (or a sequence cut short): U+FFFD, then go on.
      ++in;
      // inLeft is at least 1 here, since the loop has already ended at 0. Skipping a single byte
      // lets a valid character right after the bad byte still be decoded.
      --inLeft;
      if (written == out->size()) out->resize(out->size() * 2);
      (*out)[written++] = u'\xFFFD';
    } else {
      break;
    }
  }
  // Cuts off the spare room, so the length is exactly the units produced.
  out->resize(written);
  return true;
}

}  // namespace fptr
