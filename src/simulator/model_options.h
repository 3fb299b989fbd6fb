#pragma once
// What kind of device the model plays: handshake generation, automatic status, answer
// layouts, timing and the device's built-in settings. Everything here can be given on the
// fptr-sim command line.
#include <array>
#include <cstdint>
#include <string>

namespace fptr {
class Clock;
}

namespace fptr::sim {

struct ModelOptions {
  // 1: first-generation enquiry handshake; 2: second-generation status poll.
  int generation = 1;
  // The device sends 0x1D status blocks on changes and reports it in bit 7 of S1.
  bool autoStatus = false;
  // Answer layouts of the "RO"/"MD" country versions (current receipt, daily totals, VAT rates).
  bool countryLayout = false;
  // Both directions paced at this baud rate (10 bit times per byte): an answer leaves a byte
  // time per byte, and a request frame is complete a byte time per byte after its first byte
  // was written. 0: at once.
  uint32_t baudRate = 0;
  // Time from the end of a request frame to the start of its answer; the device is busy then.
  uint32_t processingMs = 0;
  // Extra busy time after a report, a duplicate or a diagnostic page (printing).
  uint32_t reportBusyMs = 0;
  // Printing time of one printed line: after a command that printed n lines the device is
  // busy n times this long (status poll bit 0, enquiry "wait", frames 0x0E). 0: none.
  uint32_t lineMs = 0;
  // An incomplete frame is dropped and answered 0x15 after this much silence.
  uint32_t frameTimeoutMs = 500;
  // A memory-image transfer is abandoned when no "OK\r\n" comes for this long.
  uint32_t transferTimeoutMs = 10000;
  // Bytes of one memory-image block.
  uint32_t memoryBlockSize = 1024;
  // Size of the program memory image ('P').
  uint32_t programImageBytes = 16384;

  // Device parameter layout of the parameter readout: 5, 6, 7, 8 or 10 fields.
  int parameterFields = 8;
  // Payment names answered: 5 (with the exchange-rate number) or 7.
  int paymentNameCount = 7;
  // Header lines among the device's programmable lines; the rest are footer lines.
  int headerLines = 7;
  // Total programmable header and footer lines (line indexes 1..programmableLines).
  int programmableLines = 12;
  // Characters of one line of paper.
  int paperColumns = 38;

  // Windows code page of the device's texts; the state file keeps them in UTF-8.
  uint32_t codePage = 1251;

  // Keys the device requires (six characters each).
  std::string vatAccessCode = "VATSET";
  std::string memoryReadKeyword = "RDMEM1";
  // The name that, with item number 0 and VAT character '$', erases the item database.
  std::string itemEraseName = "ERASE ALL ITEMS";
  // Factory password of every operator.
  std::string factoryPassword = "0";
  // Fiscal memory capacity in blocks (one per Z report) and electronic journal in lines.
  uint32_t fiscalMemoryBlocks = 1800;
  uint32_t journalCapacityLines = 200000;

  // The device clock. With a clock it runs on that clock's local time; without, it starts
  // at startTime (seconds since 1970, local) when the model first sees the line's time.
  Clock* clock = nullptr;
  int64_t startTime = 1768467600;  // 2026-01-15 09:00:00
};

}  // namespace fptr::sim
