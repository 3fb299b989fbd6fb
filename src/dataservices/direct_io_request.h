#pragma once
// A DirectIO request as the service object reads it: the command word's flags, the function
// number of an extended function, and the request text converted once to device text (or
// the bytes of its hexadecimal form).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fptr {

// Flags of the DirectIO command word; other bits are ignored.
constexpr int32_t kDirectIOValid = 0x01;          // must be set
constexpr int32_t kDirectIOHexRequest = 0x02;     // the request text is hexadecimal
constexpr int32_t kDirectIOHexAnswer = 0x04;      // raw command: the answer as hexadecimal text
constexpr int32_t kDirectIOExtended = 0x08;       // extended function selected by pData
constexpr int32_t kDirectIOEventProgress = 0x10;  // long functions report progress by SODirectIO events

// The longest request text taken, in characters, and the working buffer it is converted
// into (at most one byte less, and a terminator).
constexpr size_t kDirectIOMaxTextChars = 510;
constexpr size_t kDirectIOTextCapacity = 510;

struct DirectIORequest {
  int32_t command = 0;   // the command word
  int32_t function = 0;  // pData at entry: the extended function's number
  // The working text: device text, or the decoded bytes of a hexadecimal request (which may
  // hold zero bytes). For a raw command its first byte is the command code and the rest the
  // command's data.
  std::string text;

  bool extended() const { return (command & kDirectIOExtended) != 0; }
  bool hexAnswer() const { return (command & kDirectIOHexAnswer) != 0; }
  bool eventProgress() const { return (command & kDirectIOEventProgress) != 0; }
  // The working text up to its first zero byte: the argument text of the extended functions.
  std::string_view Argument() const { return std::string_view(text.c_str()); }
};

// Checks the command word and turns pString into the working text: false (the request is
// refused with OPOS_E_ILLEGAL, nothing sent) when bit 0 is clear, when pString is longer than
// kDirectIOMaxTextChars, when a raw request is empty, or when hexadecimal text is not valid.
bool DecodeDirectIORequest(int32_t Command, int32_t function, const std::u16string& pString, DirectIORequest* out);

}  // namespace fptr
