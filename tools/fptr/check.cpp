// fptr check: the configuration of one device, judged as the service object reads it.
#include "check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "config_values.h"
#include "core/host_interface.h"
#include "nearest_name.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/posix/reg_file_parser.h"
#include "platform/posix/reg_file_store.h"
#include "platform/utf8.h"
#include "port_access.h"

namespace fptr::tool {

namespace {

// Examines the configuration of one device and reports what would keep it from opening, or make it
// run in another way than configured. The registry files are read twice: once as parsed text,
// which gives line numbers and shows misspelt keys, and once through the store, which gives the
// values in force. The checks of key, values, text encoding and port each write their part of the
// report and add to one shared list of findings. That list is printed at the end and decides the
// result. Apart from a short trial opening of the port, nothing is sent to the device.
constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200};

// Pads to eight lower-case digits, as a .reg file writes a DWORD: 9600 gives 00002580.
std::string Hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIx32, v);
  return text;
}

// Gives a line the user can paste into the file, such as "BaudRate"=dword:00002580.
std::string DwordLine(std::string_view name, uint32_t v) { return "\"" + std::string(name) + "\"=dword:" + Hex8(v); }

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  WideFromUtf8(text, &wide);
  return wide;
}

std::string Quoted(const std::u16string& text) { return "\"" + Utf8FromWide(text) + "\""; }

// The split sets the label and the order in the report; a finding of either kind makes RunCheck
// return 1.
struct Findings {
  std::vector<std::string> errors;    // OpenService or ClaimDevice fails
  std::vector<std::string> warnings;  // runs, but not as configured
};

// The checks keep pointers to sections and assignments inside parsed, so a loaded file must stay
// alive and unchanged while they run.
struct LoadedFile {
  std::string path;
  bool exists = false;
  int readError = 0;
  regfile::TextLines document;
  regfile::ParsedFile parsed;
};

LoadedFile Load(const std::string& path) {
  LoadedFile file;
  file.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is copied at once, before another library call can overwrite it. It later tells a file
    // that does not exist from one that may not be read.
    file.readError = errno;
    return file;
  }
  file.exists = true;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  if (!regfile::DecodeText(bytes.str(), &file.document, &error)) {
    file.parsed.problems.push_back({1, error});
    return file;
  }
  file.parsed = regfile::Parse(file.document);
  return file;
}

// Parsed positions count from 0 and editors from 1, so position 0 is shown as "path:1".
std::string Where(const LoadedFile& file, size_t zeroBasedLine) {
  return file.path + ":" + std::to_string(zeroBasedLine + 1);
}

// The key lines of a file as written (inside the brackets), with their line numbers,
// refused ones included.
std::vector<std::pair<size_t, std::string>> KeyLines(const LoadedFile& file) {
  // Works on the raw lines and not on the parsed sections, because a key line the parser refused
  // is often the very mistake to point out.
  std::vector<std::pair<size_t, std::string>> keys;
  for (size_t i = 0; i < file.document.size(); ++i) {
    std::string text = Utf8FromWide(file.document.lines[i]);
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    // A line holding a lone "[" fails the test for the closing bracket, so last is greater than
    // first below and the length cannot wrap around. "[]" yields an empty key.
    if (first == std::string::npos || text[first] != '[' || text[last] != ']') continue;
    keys.emplace_back(i, text.substr(first + 1, last - first - 1));
  }
  return keys;
}

// Keys and names are compared without regard to case, so both sides of each comparison go through
// this.
std::string Fold(const std::string& s) { return Utf8FromWide(regfile::FoldCase(Wide(s))); }

// ---- the device key --------------------------------------------------------------------------

void CheckKey(const LoadedFile& file, const std::string& wantedKey, const std::string& deviceName,
              const std::vector<const regfile::Section*>& sections, std::ostream& out, Findings* f) {
  const std::string full = "HKEY_LOCAL_MACHINE\\" + wantedKey;
  out << "Device key\n  [" << full << "]: ";
  // When the key occurs more than once the first place is shown; RunCheck still gathers the values
  // of all of them.
  if (!sections.empty()) {
    out << "found at " << Where(file, sections.front()->headerLine) << "\n";
    return;
  }
  out << "not found\n";
  const std::string fix = "OpenService fails with 106 (OPOS_E_ILLEGAL) and GetOpenResult 401 (OPOS_ORS_NOPORT)";
  // Key lines that name this device but are written another way.
  const std::string prefix = Fold("\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\");
  // Device names found beside the wanted key, offered as suggestions if no closer explanation
  // turns up.
  std::vector<std::string> devices;
  std::vector<std::pair<size_t, std::string>> nearest;  // distance, text
  // The explanations are tried from the most exact to the vaguest: the right path under another
  // hive, then the right device name under another path, then similar names. The first two return
  // at once, so the user gets one instruction and not several guesses.
  for (const auto& [line, key] : KeyLines(file)) {
    const std::string folded = Fold(key);
    // A key without a backslash is all hive: substr then takes the whole text, and rest stays
    // empty.
    const size_t slash = key.find('\\');
    const std::string hive = Fold(key.substr(0, slash));
    const std::string rest = slash == std::string::npos ? std::string() : key.substr(slash);
    // Here rest begins with its backslash, hence the one put before wantedKey. A key such as
    // [HKLM\SOFTWARE\...] with the right path is caught by this test and reported as an
    // abbreviated hive.
    if (hive != Fold("HKEY_LOCAL_MACHINE") && Fold(rest) == Fold("\\" + wantedKey)) {
      const bool abbreviated = hive == Fold("HKLM");
      f->errors.push_back(Where(file, line) + ": [" + key + "] " +
                          (abbreviated ? "abbreviates the hive" : "names another hive") +
                          ": write the key line as [" + full + "]");
      return;
    }
    // A further backslash after the prefix would mean a subkey of a device, which is no device
    // itself. The offset is measured on the folded prefix but applied to the text as written, so
    // it relies on folding leaving the length of that part unchanged.
    if (hive == Fold("HKEY_LOCAL_MACHINE") && Fold(rest).starts_with(prefix) &&
        rest.find('\\', prefix.size()) == std::string::npos) {
      devices.push_back(rest.substr(prefix.size()));
    }
    nearest.emplace_back(EditDistance(folded, Fold(full)), key);
  }
  std::string message = "no key [" + full + "] in " + file.path + ": " + fix;
  // A key line for this device name under another path: the path is mistyped.
  for (const auto& [line, key] : KeyLines(file)) {
    // Compares the last path component alone, so a right device name under a mistyped or shortened
    // path is recognised.
    const size_t last = key.rfind('\\');
    if (last != std::string::npos && Fold(key.substr(last + 1)) == Fold(deviceName)) {
      f->errors.push_back(message + "\n    " + Where(file, line) + ": [" + key + "] is not the device key of " +
                          deviceName + ": write [" + full + "]");
      return;
    }
  }
  // These views point into devices, which must not change while they are in use.
  std::vector<std::string_view> deviceNames(devices.begin(), devices.end());
  // The last argument grows with the length of the name: 4 for a name of four characters, 6 for
  // one of eight.
  const std::string device = NearestName(deviceName, deviceNames, deviceName.size() / 2 + 2);
  if (!device.empty()) message += "\n    did you mean the device " + device + "?";
  if (!devices.empty()) {
    message += "\n    devices in this file:";
    for (const std::string& d : devices) message += " " + d;
  } else if (!nearest.empty()) {
    // Pairs sort by distance first and by text on a tie. These lines are shown only when the file
    // holds no device key at all, and at most three of them.
    std::sort(nearest.begin(), nearest.end());
    message += "\n    nearest key lines:";
    for (size_t i = 0; i < nearest.size() && i < 3; ++i) message += " [" + nearest[i].second + "]";
  }
  f->errors.push_back(message);
}

// ---- values ----------------------------------------------------------------------------------

struct Configured {
  // Both pointers are null for a value the file does not set. They point into the loaded file and
  // own nothing.
  const LoadedFile* file = nullptr;
  const regfile::Assignment* assignment = nullptr;
};

// The wording carries its own article because it is placed after "is" in the warnings.
std::string TypeOf(const ConfigValue& v) {
  switch (v.type) {
    case ConfigType::kDword: return "a DWORD";
    case ConfigType::kString: return "a string";
    case ConfigType::kOther: return "binary data";
  }
  return "";
}

// The number a text holds, when it is a plain decimal number.
bool DecimalText(const std::u16string& text, int64_t* value) {
  // Ten digits are enough for the largest DWORD, 4294967295, and cannot overflow 64 bits. Signs,
  // blanks and empty text are refused, and the caller's number is then left as it was.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  *value = v;
  return true;
}

// One row of the values table, with the findings about it.
std::string ValueRow(const KnownValue& known, const Configured& configured, ConfigStore* store,
                     const std::u16string& device, int32_t descriptionDefault, Findings* f) {
  // Widens byte by byte, which is correct for names made of ASCII characters.
  const std::u16string name(known.name.begin(), known.name.end());
  const std::string at = configured.assignment ? Where(*configured.file, configured.assignment->firstLine) : "";
  const ConfigValue* value = configured.assignment ? &configured.assignment->value : nullptr;
  std::string inForce;
  // Starts with "configured" or "default", sometimes followed by a detail. The end of this
  // function takes the text apart again by those beginnings, so a new wording has to keep to the
  // pattern.
  std::string source = value ? "configured" : "default";
  if (known.kind == ValueKind::kDword) {
    // DescriptionLength has no fixed default; the caller works it out from the Columns value.
    const int32_t byDefault = known.name == "DescriptionLength" ? descriptionDefault : known.dwordDefault;
    // Read through the store, so the row shows what is in force even where the text of the file
    // suggests something else.
    int32_t v = ReadRegistryDword(store, device, name, byDefault);
    if (value && value->type != ConfigType::kDword) {
      int64_t number = 0;
      // A number written as a string can be corrected for the user: "BaudRate"="9600" leads to the
      // advice "BaudRate"=dword:00002580. Text that is not a number, or is above the DWORD range,
      // gets the warning without a suggestion.
      std::string fix = DecimalText(value->text, &number) && number <= 0xFFFFFFFFLL
                            ? "; write " + DwordLine(known.name, static_cast<uint32_t>(number))
                            : "";
      f->warnings.push_back(at + ": \"" + std::string(known.name) + "\" is " + TypeOf(*value) +
                            "; only a DWORD counts, so the default " + std::to_string(byDefault) + " is in force" +
                            fix);
      source = "default: the configured value is mistyped";
    }
    if (value && value->type == ConfigType::kDword) source = "configured dword:" + Hex8(value->dword);
    // The rules below judge a DWORD that the file really sets. A default, or a value of the wrong
    // type that was reported above, is not judged again.
    const bool own = value && value->type == ConfigType::kDword;
    switch (known.rule) {
      case ValueRule::kAsRead:
        break;
      case ValueRule::kBaudRate: {
        if (!own) break;
        const uint32_t baud = static_cast<uint32_t>(v);
        // DWORD values are hexadecimal in a .reg file: "dword:00009600" is 38400.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%" PRIx32, baud);
        // Reads the hexadecimal digits as if they were decimal. dword:00009600 has the digits
        // 9600, which is a usual rate, so decimal was probably meant. dword:00004b00 contains a
        // letter and gives 0, and dword:00002580 gives 2580; neither is in the list, so there is
        // no warning. At most eight digits reach stoull, so it cannot overflow.
        const uint64_t asDecimal = std::strspn(digits, "0123456789") == std::strlen(digits) ? std::stoull(digits) : 0;
        bool hexMistake = false;
        for (uint32_t rate : kRates) hexMistake = hexMistake || asDecimal == rate;
        if (hexMistake) {
          f->warnings.push_back(at + ": " + DwordLine(known.name, baud) + " is " + std::to_string(baud) +
                                " baud (DWORD values are hexadecimal); for " + digits + " baud write " +
                                DwordLine(known.name, static_cast<uint32_t>(asDecimal)));
        }
        // Independent of the warning above: one value may earn both. The 38400 that results from
        // dword:00009600 is in the list of usual rates itself, so without that warning the mistake
        // could pass unnoticed.
        if (!AcceptedBaudRate(baud)) {
          std::string rates;
          for (uint32_t rate : kRates) rates += " " + std::to_string(rate) + " (" + DwordLine(known.name, rate) + ")";
          f->errors.push_back(at + ": \"BaudRate\" " + std::to_string(baud) +
                              " is not a supported speed: OpenService fails with 106 (OPOS_E_ILLEGAL) and "
                              "GetOpenResult 403 (OPOS_ORS_CONFIG); use one of" + rates);
        } else if (baud > 115200) {
          // Reached by a speed that passes AcceptedBaudRate but lies above the highest rate in
          // kRates.
          f->errors.push_back(at + ": \"BaudRate\" " + std::to_string(baud) +
                              " passes OpenService but the serial line refuses it: ClaimDevice fails; use 9600, "
                              "19200, 38400, 57600 or 115200");
        }
        break;
      }
      case ValueRule::kNotNegative:
      case ValueRule::kPositive:
        // The DWORD has been read as a signed number, so dword:ffffffff is -1 and counts as
        // negative. Zero is refused under kPositive and accepted under kNotNegative.
        if (own && (v < 0 || (known.rule == ValueRule::kPositive && v == 0))) {
          f->warnings.push_back(at + ": \"" + std::string(known.name) + "\" " + std::to_string(v) +
                                " is out of range, so the default " + std::to_string(byDefault) + " is used");
          // The number is replaced here so that the table shows the default the warning speaks of
          // and not the refused value.
          v = byDefault;
          source = "default: the configured dword:" + Hex8(value->dword) + " is out of range";
        }
        break;
      case ValueRule::kClampVatRates:
        // Unlike the range rules above, a value outside 0 to 8 moves to the nearer limit and does
        // not fall back to the default: 12 becomes 8 and -1 becomes 0.
        if (own && (v < 0 || v > 8)) {
          const int32_t limited = v < 0 ? 0 : 8;
          f->warnings.push_back(at + ": \"NumVatRates\" " + std::to_string(v) + " is limited to " +
                                std::to_string(limited));
          v = limited;
        }
        break;
    }
    inForce = std::to_string(v);
    // Zero is a stand-alone setting that refers to the locale, so the row adds the locale and the
    // page it leads to.
    if (known.name == "CodePage" && v == 0) {
      inForce += " (the ANSI code page of the locale " + ProcessCtypeLocale() + ": " +
                 std::to_string(ProcessAnsiCodePage()) + ")";
    }
  } else {
    std::u16string text;
    // The buffer size is passed on because a string that does not fit counts as absent. That is
    // how a value present in the file can still be reported as not found.
    const bool found = ReadRegistryString(store, device, name, known.bufferBytes, &text);
    // The type is tested before the length, since a value of another type is not found either and
    // would otherwise be called too long.
    if (value && value->type != ConfigType::kString) {
      f->warnings.push_back(at + ": \"" + std::string(known.name) + "\" is " + TypeOf(*value) +
                            "; only a string counts, so it is taken as absent; write \"" + std::string(known.name) +
                            "\"=\"...\"");
      source = "default: the configured value is mistyped";
    } else if (value && !found) {
      f->warnings.push_back(at + ": \"" + std::string(known.name) + "\" is longer than " +
                            std::to_string(StringLimit(known)) + " characters, so it counts as absent: " +
                            std::string(known.defaultText) + " is in force");
      source = "default: the configured value is too long";
    }
    // The report says that a secret value is set but leaves out its text, so the output can be
    // shown to others.
    if (found && known.secret) {
      inForce = "(set; not shown)";
    } else if (found) {
      inForce = Quoted(text);
    } else {
      inForce = std::string(known.defaultText);
    }
  }
  std::ostringstream row;
  row << "  " << std::left << std::setw(31) << known.name << std::setw(14) << TypeText(known) << std::setw(11)
      << (source.starts_with("configured") ? "configured" : "default") << inForce;
  // Only a source with a detail gets the bracket. 11 is the length of "configured " and 9 that of
  // "default: ", so "configured dword:00009600" ends the row with [dword:00009600].
  if (source != "configured" && source != "default") {
    row << "  [" << (source.starts_with("configured ") ? source.substr(11) : source.substr(9)) << "]";
  }
  return row.str();
}

// ---- the port --------------------------------------------------------------------------------

// The process holding a lock on the device, from /proc/locks; empty when not found.
std::string LockHolder(const struct stat& device) {
  std::ifstream locks("/proc/locks");
  char wanted[64];
  // Builds the form used in /proc/locks: major and minor number of the file system in hexadecimal,
  // then the inode in decimal. Device 0:24 with inode 5 becomes "00:18:5".
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(device.st_dev), minor(device.st_dev),
                static_cast<unsigned long>(device.st_ino));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, pid, where;
    // The fields are split at blanks and the sixth names the locked file. The line of a process
    // still waiting for a lock has an extra "->" in front, which shifts the fields, so it does not
    // match and only a holder is returned.
    fields >> id >> kind >> mode >> access >> pid >> where;
    if (where != wanted) continue;
    std::string command;
    // If the process has ended or its entry cannot be read, command stays empty and the process
    // number is given alone.
    std::ifstream("/proc/" + pid + "/comm") >> command;
    return "process " + pid + (command.empty() ? "" : ", " + command);
  }
  return {};
}

// A TCP line: whether a connection opens, through the platform's own line.
void CheckTcpPort(const std::string& path, std::ostream& out, Findings* f) {
  std::unique_ptr<SerialPort> line = DefaultPlatform().makeSerialPort ? DefaultPlatform().makeSerialPort() : nullptr;
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  // This makes a real connection, and it is closed again at once: a server that takes one
  // connection at a time would otherwise turn away the program that needs the device.
  if (line && line->Open(path, 9600, &error)) {
    line->Close();
    out << "connects\n";
    return;
  }
  out << "does not connect\n";
  // Without a serial port object the error stays kNone, so that case gets the general message
  // below and not the one about a missing server.
  if (error == SerialPort::OpenError::kNotFound) {
    f->errors.push_back("nothing answers at " + path + ": OpenService fails with 106 (OPOS_E_ILLEGAL) and "
                        "GetOpenResult 401 (OPOS_ORS_NOPORT); start the device's server (fptr-sim --listen "
                        "HOST:PORT) or correct \"Port\"");
  } else {
    f->errors.push_back(path + " cannot be used now: ClaimDevice fails; another program may hold the connection");
  }
}

void CheckPort(const std::u16string& port, std::ostream& out, Findings* f) {
  // A device path or TCP address is tried first; an empty result means that the name has to be
  // read as a COM port. A platform that does not supply one of these functions is treated as
  // giving no path.
  std::string path = DefaultPlatform().namedPortPath ? DefaultPlatform().namedPortPath(Utf8FromWide(port)) : "";
  if (path.empty()) {
    // COMn: the platform's path of port n.
    const uint16_t number = PortNumberOf(port);
    if (DefaultPlatform().comPortPath) path = DefaultPlatform().comPortPath(number);
    if (path.empty()) {
      f->errors.push_back("\"Port\" " + Quoted(port) + " names port " + std::to_string(number) +
                          ", which is no device: write COM1, COM2, ..., a device path beginning with / or "
                          "tcp://HOST:PORT");
      return;
    }
  }
  out << "Port\n  " << Quoted(port) << " -> " << path << ": ";
  // A TCP address has no file behind it, so the tests for a terminal and a lock further down do
  // not apply.
  if (path.starts_with("tcp://")) {
    CheckTcpPort(path, out, f);
    return;
  }
  struct stat info {};
  // O_NONBLOCK keeps the open from waiting for a modem line to come up, and O_NOCTTY keeps the
  // port from becoming the controlling terminal of this process.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, because the output below may change errno before the last branch needs it.
    const int e = errno;
    // All four mean that no usable device stands behind the path, whether the name is absent, a
    // link leads nowhere or the driver has no such unit.
    if (e == ENOENT || e == ENXIO || e == ENODEV || e == ENOTDIR) {
      out << "missing\n";
      f->errors.push_back("port " + path + " does not exist: OpenService fails with 106 (OPOS_E_ILLEGAL) and "
                          "GetOpenResult 401 (OPOS_ORS_NOPORT); correct \"Port\", plug the device in, or start "
                          "the virtual printer with fptr-sim --link " + path);
    } else if (e == EACCES || e == EPERM) {
      out << "permission denied\n";
      f->errors.push_back("port " + path + ": permission denied: ClaimDevice fails; " + AccessAdvice(path));
    } else if (e == EBUSY) {
      out << "in use\n";
      // The open failed, so there is no descriptor to ask and the file is looked up by its path.
      // If that fails too, the message simply names no holder.
      const std::string holder = stat(path.c_str(), &info) == 0 ? LockHolder(info) : std::string();
      f->errors.push_back("port " + path + " is in use by another process" +
                          (holder.empty() ? std::string() : " (" + holder + ")") +
                          ": ClaimDevice fails with 112 (OPOS_E_TIMEOUT); end the other program or release its "
                          "claim");
    } else {
      out << std::strerror(e) << "\n";
      f->errors.push_back("port " + path + " cannot be opened: " + std::strerror(e));
    }
    return;
  }
  // An ordinary file or a pipe opens without complaint but is no terminal, and is turned away
  // here.
  if (!isatty(fd)) {
    ::close(fd);
    out << "not a serial device\n";
    f->errors.push_back("port " + path + " is not a serial device (a terminal): OpenService fails with 106 and "
                        "GetOpenResult 401; correct \"Port\"");
    return;
  }
  // Tries the lock without waiting for it; a refusal means that another open descriptor of the
  // port holds it. If the lock is granted, closing the descriptor below releases it, so the check
  // does not keep the port for itself.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The identity of the file is taken while the descriptor is still open, since LockHolder needs
    // it after the close.
    fstat(fd, &info);
    ::close(fd);
    const std::string holder = LockHolder(info);
    out << "in use\n";
    f->errors.push_back("port " + path + " is in use by another process" +
                        (holder.empty() ? std::string() : " (" + holder + ")") +
                        ": ClaimDevice fails with 112 (OPOS_E_TIMEOUT); end the other program or release its claim");
    return;
  }
  ::close(fd);
  out << "opens\n";
}

// ---- the device's text ----------------------------------------------------------------------

// Where the texts would print as '?': the locale the environment names is not installed (code
// page 0 then stands for the C locale's 1252), or a device of a Cyrillic market falls back to
// 1252, which has none of its letters.
void CheckTextEncoding(ConfigStore* store, const std::u16string& device, Findings* f) {
  // An absent value and a configured 0 look the same here, and both mean that the locale decides.
  const int32_t configured = ReadRegistryDword(store, device, u"CodePage", 0);
  if (configured != 0) return;  // a code page of its own: the locale plays no part
  std::string variable, named;
  // The order in which the C library consults these variables for the character type. An empty
  // variable counts as unset, so LC_ALL="" with LANG set leads to LANG.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      variable = name;
      named = value;
      break;
    }
  }
  const uint32_t inForce = ProcessAnsiCodePage();
  // The process's locale differs from the one asked for when that one could not be set. With
  // neither variable filled, nothing was asked for and there is nothing to warn about.
  if (!named.empty() && ProcessCtypeLocale() != named) {
    // If the missing locale would also have led to 1252, no text is affected, so the warning
    // leaves out the part about question marks.
    const uint32_t wanted = AnsiCodePageOfLocale(named);
    f->warnings.push_back(variable + " names the locale " + named + ", which is not installed: the process runs in "
                          "the C locale, so code page 0 stands for 1252" +
                          (wanted != 1252 ? " instead of " + std::to_string(wanted) + ", and text in its language "
                                            "prints as ?"
                                          : std::string()) +
                          "; install the locale (locale -a lists those installed; on Debian: dpkg-reconfigure "
                          "locales) or set \"CodePage\"");
  }
  std::u16string country;
  // A country that is absent, or too long for the buffer, is taken as BG and so falls under the
  // check below.
  if (!ReadRegistryString(store, device, u"Country", 6, &country)) country = u"BG";
  // Separate from the warning above, and both can appear: the missing locale explains the page,
  // this one tells which setting mends the text. BG is offered 1251 alone; BA and ME may also
  // choose 1250, as they write in Latin letters too.
  if (inForce == 1252 && (country == u"BG" || country == u"BA" || country == u"ME")) {
    const std::string market = Utf8FromWide(country);
    f->warnings.push_back("\"Country\" \"" + market + "\" without \"CodePage\" falls back to code page 1252 (the " +
                          "ANSI code page of the locale " + ProcessCtypeLocale() + "): its Cyrillic letters" +
                          (market == "BG" ? std::string() : std::string(" and the Latin \u010D, \u0107, \u0111")) +
                          " print as ?; write " + DwordLine("CodePage", 1251) + " (1251, Cyrillic)" +
                          (market == "BG" ? std::string() : " or " + DwordLine("CodePage", 1250) +
                                                                " (1250, Central European Latin)"));
  }
}

}  // namespace

// Returns 0 if nothing was found and 1 otherwise, and warnings alone are enough for 1. With
// problemsOnly set, the checks run in full but only the closing part is shown.
int RunCheck(const StoreOptions& stores, const std::string& deviceName, std::ostream& shown, bool problemsOnly) {
  // The report as a whole, or only its problems.
  std::ostringstream details;
  // The checks write to out without knowing the mode. In the short form their text collects in
  // details and is dropped.
  std::ostream& out = problemsOnly ? details : shown;
  RegFilePaths paths = DefaultRegFilePaths();
  // Each path is replaced on its own, so naming one file keeps the default of the other.
  if (!stores.machine.empty()) paths.machine = stores.machine;
  if (!stores.user.empty()) paths.user = stores.user;
  Findings f;

  out << "fptr check " << deviceName << "\nConfiguration files\n";
  const LoadedFile machine = Load(paths.machine);
  const LoadedFile user = Load(paths.user);
  for (const LoadedFile* file : {&machine, &user}) {
    out << "  " << (file == &machine ? "machine " : "user    ") << file->path << ": ";
    if (file->exists) {
      out << "read, " << file->parsed.sections.size() << " key" << (file->parsed.sections.size() == 1 ? "" : "s")
          << "\n";
    } else if (file == &user && file->readError == ENOENT) {
      // The user file may well be missing on a new installation. Its state is shown in this list
      // but does not become a finding.
      out << "not there yet (the service object creates it when it first writes)\n";
    } else {
      out << std::strerror(file->readError) << "\n";
    }
    for (const regfile::Problem& p : file->parsed.problems) {
      // Key lines are judged below, with the device key.
      if (p.message.starts_with("unknown hive") || p.message.find("a key line") != std::string::npos) continue;
      // The line numbers of problems already count from 1, so they are printed as they are and do
      // not go through Where.
      f.warnings.push_back(file->path + ":" + std::to_string(p.line) + ": " + p.message + "; line skipped");
    }
  }
  if (!machine.exists) {
    // With no machine file there is no key to look for, so CheckKey is skipped below and this
    // error stands for both.
    f.errors.push_back("the machine file " + machine.path + " cannot be read (" + std::strerror(machine.readError) +
                       "): every value is missing and OpenService fails with GetOpenResult 401; name it with "
                       "--registry or FPTR_REGISTRY");
  }

  const std::u16string device = Wide(deviceName);
  const std::string wantedKey = Utf8FromWide(DeviceKey(device));
  std::vector<const regfile::Section*> sections;
  for (const regfile::Section& s : machine.parsed.sections) {
    // Both paths are normalised before comparing. Every section that matches is kept, because a
    // file may list the same key more than once.
    if (s.hive == regfile::Hive::kLocalMachine &&
        regfile::NormalizeKeyPath(s.keyPath) == regfile::NormalizeKeyPath(Wide(wantedKey))) {
      sections.push_back(&s);
    }
  }
  if (machine.exists) CheckKey(machine, wantedKey, deviceName, sections, out, &f);
  if (wantedKey.size() > kMaxDeviceKeyLength) {
    f.errors.push_back("the key path has " + std::to_string(wantedKey.size()) + " characters, more than " +
                       std::to_string(kMaxDeviceKeyLength) + ": it is not read at all; use a shorter device name");
  }

  // The values as configured (a later line wins), and the names nobody reads.
  std::map<std::u16string, Configured> configured;
  // Names are folded, so "port" and "Port" are one entry, and the assignment read last replaces
  // the earlier ones across all sections.
  for (const regfile::Section* s : sections) {
    for (const regfile::Assignment& a : s->assignments) configured[regfile::FoldCase(a.name)] = {&machine, &a};
  }
  size_t count = 0;
  const KnownValue* known = KnownValues(&count);
  std::vector<std::string_view> knownNames;
  for (size_t i = 0; i < count; ++i) knownNames.push_back(known[i].name);
  for (const auto& [folded, c] : configured) {
    // A name the service object does not know has no effect at run time, so a misspelling would
    // otherwise show only as a default in the table.
    if (FindKnownValue(folded)) continue;
    const std::string name = Utf8FromWide(c.assignment->name);
    const std::string nearest = NearestName(name, knownNames);
    f.warnings.push_back(Where(machine, c.assignment->firstLine) + ": unknown value \"" + name + "\"" +
                         (nearest.empty() ? std::string(": the service object does not read it")
                                          : ": did you mean \"" + nearest + "\"?"));
  }

  // The store gets a reporting function that does nothing: the problems in these files have
  // already been listed from the parsed text.
  RegFileStore store(paths.machine, paths.user, [](const std::string&) {});
  // DescriptionLength defaults to Columns - 2, or 32 when that is negative or above 32.
  int32_t columns = ReadRegistryDword(&store, device, u"Columns", 38);
  if (columns <= 0) columns = 38;  // out of range: the default
  // Columns 38 gives 36, which is limited to 32; Columns 20 gives 18.
  const int32_t width = columns - 2 > 32 ? 32 : columns - 2;
  if (sections.empty()) {
    out << "Values: every one takes its default (no device key)\n";
    // Skips the table below, which would show nothing but defaults. The missing key is the finding
    // that matters.
    count = 0;
  } else {
    out << "Values (" << count << " known: name, type, where the value in force comes from, the value)\n";
  }
  for (size_t i = 0; i < count; ++i) {
    const std::u16string name(known[i].name.begin(), known[i].name.end());
    // A value missing from the map gets an empty Configured, which ValueRow shows as a default.
    auto it = configured.find(regfile::FoldCase(name));
    out << ValueRow(known[i], it == configured.end() ? Configured{} : it->second, &store, device,
                    width, &f)
        << "\n";
  }

  // Without a device key this would judge defaults that nobody chose, so it is left out.
  if (!sections.empty()) CheckTextEncoding(&store, device, &f);

  std::u16string port;
  if (!ReadRegistryString(&store, device, u"Port", 512, &port)) {
    // A missing key or file has been reported already; a second error about its port would only
    // repeat it.
    if (!sections.empty()) {
      f.errors.push_back("no \"Port\" value: OpenService fails with 106 (OPOS_E_ILLEGAL) and GetOpenResult 401 "
                         "(OPOS_ORS_NOPORT); add \"Port\"=\"COM1\" or a device path such as \"Port\"=\"/dev/ttyUSB0\"");
    }
  } else {
    CheckPort(port, out, &f);
  }

  // The closing part goes to shown and not to out, so it appears in both modes.
  if (f.errors.empty() && f.warnings.empty()) {
    shown << "No problems found.\n";
    return 0;
  }
  shown << "Problems of the device " << deviceName << "\n";
  // Errors come first, as they stop the device from working at all.
  for (const std::string& e : f.errors) shown << "  error: " << e << "\n";
  for (const std::string& w : f.warnings) shown << "  warning: " << w << "\n";
  shown << f.errors.size() << " error" << (f.errors.size() == 1 ? "" : "s") << ", " << f.warnings.size() << " warning"
      << (f.warnings.size() == 1 ? "" : "s") << (problemsOnly ? " (fptr check " + deviceName + " shows every value)" : "")
      << "\n";
  shown.flush();
  return 1;
}

}  // namespace fptr::tool
