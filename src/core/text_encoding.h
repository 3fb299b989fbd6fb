#pragma once
// Device text: byte strings in the device code page, shared by every service object of the
// process. ToDeviceText and FromDeviceText are the only conversions between the wide texts
// of the interface and device text.
//
// The conversions reach the platform's CodePage seam through one process-wide registration:
// every service object registers its platform's CodePage when it is constructed and
// withdraws it when destroyed; the most recent registration still held is used. With none
// registered, no code page counts as installed (so only the built-in Cyrillic table works).
// Code that converts without a service object (tests, tools) holds a ScopedTextCodePage.
//
// When DeviceCodePage is 1251 and the platform lacks that code page, a built-in table
// converts instead, so Cyrillic texts still work; the choice is made afresh at every call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"

namespace fptr {

// The device code page of the whole process; 0 (the platform's ANSI code page) until the
// first OpenService sets it. Read without a lock by every converting thread.
extern std::atomic<uint32_t> DeviceCodePage;

void RegisterTextCodePage(CodePage* codePage);
void UnregisterTextCodePage(CodePage* codePage);

class ScopedTextCodePage {
 public:
  explicit ScopedTextCodePage(CodePage& codePage) : codePage_(codePage) { RegisterTextCodePage(&codePage_); }
  ~ScopedTextCodePage() { UnregisterTextCodePage(&codePage_); }
  ScopedTextCodePage(const ScopedTextCodePage&) = delete;
  ScopedTextCodePage& operator=(const ScopedTextCodePage&) = delete;

 private:
  CodePage& codePage_;
};

// Converts the wide text up to its terminator into target (capacity bytes including the
// terminator). The result is always terminated (nothing is written for capacity 0) and cut
// to fit. Returns the bytes written including the terminator; 0 when the code page is
// unknown, leaving an empty text.
size_t ToDeviceText(const char16_t* source, char* target, size_t capacity);
size_t ToDeviceText(const std::u16string& source, char* target, size_t capacity);

// Converts the device text up to its terminator into target (capacity characters including
// the terminator); always terminated and cut to fit. Returns the characters written
// including the terminator; 0 when the code page is unknown, leaving an empty text.
size_t FromDeviceText(const char* source, char16_t* target, size_t capacity);

// Converts a device text of length bytes (all of them, whatever they hold) into a new wide
// string; empty when the code page is unknown.
std::u16string FromDeviceText(const char* source, size_t length);

// Number texts of the data queries: "%8.2f" and "%5i" (the widths can be given).
std::u16string FloatText(double value, int width = 8, int decimals = 2);
std::u16string IntegerText(int32_t value, int width = 5);

// Removes the trailing spaces and tabs of a device text in place; returns its new length.
size_t TrimTrailingBlanks(char* text);

}  // namespace fptr
