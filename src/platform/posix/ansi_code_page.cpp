#include "platform/posix/ansi_code_page.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace fptr {

namespace {

// Languages whose Windows systems use the Cyrillic code page (1251) and the Central European
// one (1250). Serbian and Bosnian are written in both scripts: the locale's @latin or
// @cyrillic modifier chooses, and without one Serbian is Cyrillic and Bosnian Latin, as the
// system locales of those names are.
constexpr std::string_view kCyrillic[] = {"be", "bg", "kk", "ky", "mk", "mn", "ru", "tg", "tt", "uk"};
constexpr std::string_view kCentralEuropean[] = {"cs", "hr", "hu", "pl", "ro", "sk", "sl", "sq"};

bool In(std::string_view language, const auto& list) {
  return std::find(std::begin(list), std::end(list), language) != std::end(list);
}

}  // namespace

uint32_t AnsiCodePageOfLocale(const std::string& localeName) {
  // language[_territory][.codeset][@modifier]
  const size_t end = localeName.find_first_of("_.@");
  std::string language = localeName.substr(0, end);
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string modifier;
  if (const size_t at = localeName.find('@'); at != std::string::npos) modifier = localeName.substr(at + 1);
  for (char& c : modifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  if (language == "sr" || language == "bs" || language == "uz" || language == "az") {
    if (modifier == "latin") return language == "sr" || language == "bs" ? 1250 : 1252;
    if (modifier == "cyrillic") return 1251;
    if (language == "sr") return 1251;
    if (language == "bs") return 1250;
    return 1252;
  }
  if (In(language, kCyrillic)) return 1251;
  if (In(language, kCentralEuropean)) return 1250;
  return 1252;
}

std::string ProcessCtypeLocale() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (name.empty()) return "C";
  // A locale the system does not have leaves the process in the C locale.
  locale_t probe = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) return "C";
  freelocale(probe);
  return name;
}

uint32_t ProcessAnsiCodePage() { return AnsiCodePageOfLocale(ProcessCtypeLocale()); }

}  // namespace fptr
