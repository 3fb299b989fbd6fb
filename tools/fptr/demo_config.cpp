// The demo's temporary folder and configuration.
#include "demo_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fptr::tool {

namespace {

// A .reg string value: backslashes and quotes escaped.
std::string RegString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The escape goes in before the character itself, so a\b comes out as "a\\b" with its quotes,
    // and an empty text as just the two quotes.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

// Paths and the password go through RegString because they become quoted .reg strings. The dword
// digits are hexadecimal: 00002580 is 9600 and 00000bb8 is 3000.
std::string DemoRegistry(const std::string& ttyPath, const std::string& folder) {
  return "Windows Registry Editor Version 5.00\n"
         "\n"
         "; The device DEV1 (as in the README's tutorial): the virtual fiscal printer of `fptr demo` on a pseudo-terminal.\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1]\n"
         "\"Port\"=" + RegString(ttyPath) + "\n"
         "\"BaudRate\"=dword:00002580\n"
         "\"Country\"=\"BG\"\n"
         "\"OperatorId\"=dword:00000001\n"
         "\"OperatorPwd\"=" + RegString(kDemoOperatorPassword) + "\n"
         "\"StatusPingPeriod\"=dword:00000bb8\n"
         "\"OpLogFile\"=" + RegString(folder + "/operations.log") + "\n"
         "\"I/O Log\"=" + RegString(folder + "/io.log") + "\n";
}

DemoFolder::~DemoFolder() {
  // path_ stays empty until Create succeeds, so a failed Create leaves nothing to remove. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty() && !keep_) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

bool DemoFolder::Create(std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp, so path_ is absolute.
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/fptr-demo-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    *error = "cannot create a folder " + pattern + ": " + std::strerror(errno);
    return false;
  }
  path_ = buffer.data();
  return true;
}

// Needs a successful Create first, since machineFile() is built from path_.
bool DemoFolder::WriteConfiguration(const std::string& ttyPath, std::string* error) {
  std::ofstream file(machineFile(), std::ios::binary | std::ios::trunc);
  file << DemoRegistry(ttyPath, path_);
  // Closing before the test brings out errors in writing the buffered text; a failed open shows in
  // the same test.
  file.close();
  if (!file) {
    *error = "cannot write " + machineFile();
    return false;
  }
  return true;
}

}  // namespace fptr::tool
