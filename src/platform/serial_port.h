#pragma once
// SerialPort seam: one serial line with the fiscal printer's line settings
// (8 data bits, no parity, one stop bit, no flow control, RTS raised only while writing).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fptr {

class SerialPort {
 public:
  // Open failures as the serial link reports them to its callers: the port does not exist
  // (kNotFound), or it exists but cannot be used now or with these settings (every other
  // value; a caller may retry).
  enum class OpenError { kNone = 0, kNotFound = 2, kBusy = 5, kInvalidSetting = 87 };

  virtual ~SerialPort() = default;
  // Opens the device path with the line settings at baudRate. On failure *error
  // tells whether the port does not exist or is busy / unusable.
  virtual bool Open(const std::string& path, uint32_t baudRate, OpenError* error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes the whole block with RTS raised, waits until the bytes have left the port and
  // drops RTS. The write gives up after 2000 ms plus 10 ms per byte.
  virtual bool Write(const uint8_t* data, size_t count) = 0;
  // Bytes waiting to be read now; also clears any line error. -1 when closed or failing.
  virtual int32_t QueuedBytes() = 0;
  // Reads at most maximum of the bytes already waiting; never blocks. Returns the count.
  virtual size_t Read(uint8_t* buffer, size_t maximum) = 0;
  // Blocks until a byte is readable or timeoutMs have passed; true when a byte is readable.
  // This is the only way the protocol logic waits for the device. On a closed or hung-up
  // port it still waits the whole time (and returns false), so callers never spin.
  virtual bool WaitReadable(uint32_t timeoutMs) = 0;
  // WaitReadable for a caller that knows `expected` more bytes are on their way (the rest of
  // a frame or block whose length it has): a line with a byte rate first lets pass the time
  // the missing bytes need on the line, less the last one (up to a few milliseconds at a
  // time), since they cannot all be there sooner, so that one read then takes many of them
  // instead of a wake for every byte or two. It never waits past timeoutMs, and a line
  // without a byte rate waits as WaitReadable.
  virtual bool WaitForBytes(size_t expected, uint32_t timeoutMs) {
    (void)expected;
    return WaitReadable(timeoutMs);
  }
  // Throws away everything queued in both directions.
  virtual void Purge() = 0;
};

}  // namespace fptr
