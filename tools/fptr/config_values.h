#pragma once
// Every value the service object reads from a device key, with its type, its default and
// what it does: the table `fptr check` judges a configuration by. docs/configuration.md
// holds the same table (a test keeps the names, types and defaults of the two in step).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fptr::tool {

enum class ValueKind { kDword, kString };

// How a configured DWORD is used beyond "stored as read".
enum class ValueRule {
  kAsRead,
  kBaudRate,         // 9600 .. 115200 or 128000 and more, else OpenService fails (403)
  kNotNegative,      // a negative value takes the default
  kPositive,         // zero or a negative value takes the default
  kClampVatRates,    // limited to 0 .. 8
};

struct KnownValue {
  std::string_view name;
  ValueKind kind;
  // Strings: the reader's buffer in bytes with the terminator, so a text of at most
  // bufferBytes / 2 - 1 characters counts; longer counts as absent.
  size_t bufferBytes;
  int32_t dwordDefault;         // DWORD values: the number in force when none is configured
  std::string_view defaultText;  // the default as the documentation gives it
  std::string_view readBy;
  std::string_view meaning;
  ValueRule rule = ValueRule::kAsRead;
  bool secret = false;  // a password or key: never shown, only whether it is set
};

// The values of the device key, in the order of the documentation.
const KnownValue* KnownValues(size_t* count);
// The value of that name (compared without regard to case), or nullptr.
const KnownValue* FindKnownValue(std::u16string_view name);
// The type as the documentation writes it: "DWORD", "string (255)".
std::string TypeText(const KnownValue& value);
// The longest text a string value holds.
inline size_t StringLimit(const KnownValue& value) { return value.bufferBytes / 2 - 1; }

}  // namespace fptr::tool
