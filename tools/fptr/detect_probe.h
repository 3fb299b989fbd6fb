#pragma once
// Finding a fiscal printer on a port: whether a port can be opened (writing nothing to it),
// and the probe that asks a port, at one baud rate, whether a fiscal printer answers.
//
// The probe writes only the detecting enquiry (0x09 with the presence code, which both device
// generations answer) and, once a device has answered, the read-status command and the two
// identification readouts (printer number and identification text), each with the readiness
// preamble of the generation found. Its time is bounded: the port it uses stops delivering
// bytes once its time is up, so a peer that keeps asking the host to wait, or that echoes
// every byte, cannot hold it longer.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fptr::tool {

// Baud rates a configured device may use (BaudRate values the service object accepts and its
// serial line opens).
const std::vector<uint32_t>& DetectBaudRates();

// Time the detecting enquiry may take on one port at one rate, and the time the readouts of
// a device that answered may take in all.
constexpr uint32_t kDetectEnquiryMs = 1000;
constexpr uint32_t kDetectReadoutsMs = 4000;
// A device that answers "wait" (or a busy status poll) for this long counts as busy: the
// probe says so rather than "no printer", and does not try the other rates.
constexpr uint32_t kDetectBusyMs = 800;

struct OpenCheck {
  bool canOpen = false;
  std::string reason;  // why not, in words (permission, busy, no device)
};

// Opens and closes the device path without configuring it or writing to it.
OpenCheck CheckCanOpen(const std::string& path);

// The candidate serial ports in folder (/dev): ttyS*, ttyUSB*, ttyACM*, by kind and then by
// number (ttyS2 before ttyS10).
std::vector<std::string> CandidatePorts(const std::string& folder = "/dev");

struct FoundDevice {
  std::string port;
  uint32_t baudRate = 0;   // 0 on a TCP line, which has no baud rate of its own
  int generation = 0;      // 1: enquiry handshake; 2: status poll
  std::string identification;  // the printer number readout
  std::string firmware;        // the identification text
};

struct ProbeResult {
  bool found = false;
  bool busy = false;       // a device answered, but only that it is busy ("wait", or a busy status poll)
  bool opened = false;     // the port could be opened at all
  std::string openError;   // why not
  FoundDevice device;
};

// Asks port at baudRate over the platform's lines and clock.
ProbeResult ProbePort(Platform& platform, const std::string& port, uint32_t baudRate);

// A .reg text with the device key NAME for a found device. False (and nothing written) when
// NAME cannot be a key name.
bool DeviceKeyText(const std::string& name, const FoundDevice& device, std::string* text);

}  // namespace fptr::tool
