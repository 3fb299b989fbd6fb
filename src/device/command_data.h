#pragma once
// The data field of one request frame, with the bytes that must never reach the I/O log
// in the clear (passwords, access codes, keys) marked by the command builder.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fptr {

class CommandData {
 public:
  static constexpr size_t kCapacity = 256;

  // Appends count bytes; bytes beyond the capacity are dropped and mark the data overflowed
  // (the frame engine then refuses the command with 257).
  void Append(const void* bytes, size_t count, bool secret = false) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
      if (length_ >= kCapacity) { overflow_ = true; return; }
      secret_[length_] = secret;
      bytes_[length_++] = p[i];
    }
  }
  // Text with a count of any integer type (a plain int would otherwise be ambiguous).
  template <typename Count, std::enable_if_t<std::is_integral_v<Count> && !std::is_same_v<Count, bool>, int> = 0>
  void Append(const char* text, Count count, bool secret = false) {
    Append(static_cast<const void*>(text), static_cast<size_t>(count), secret);
  }
  void Append(const char* text, bool secret = false) { Append(text, std::strlen(text), secret); }
  void Clear() { length_ = 0; overflow_ = false; secret_.reset(); }

  const uint8_t* bytes() const { return bytes_; }
  size_t length() const { return length_; }
  bool overflow() const { return overflow_; }
  bool IsSecret(size_t index) const { return index < kCapacity && secret_[index]; }

 private:
  uint8_t bytes_[kCapacity] = {};
  size_t length_ = 0;
  bool overflow_ = false;
  std::bitset<kCapacity> secret_;
};

}  // namespace fptr
