#pragma once
// ClientIndex: the first client field of each line of the PC client file, by which a client
// is found. Entry i describes client number i + 1.
#include <cstdint>
#include <string>
#include <vector>

namespace fptr {

class ClientIndex {
 public:
  void Clear();
  // Rebuilds the index of count entries from the client file (an empty path or a file that
  // cannot be opened leaves every entry empty). A count of 0 or less gives an empty index.
  void Build(const std::string& path, int32_t count);

  // Number of entries (the configured client count).
  int32_t count() const { return count_; }
  // Entry i (0-based): client field 1 without trailing blanks; empty when the slot has none.
  const std::string& Entry(int32_t i) const;

 private:
  int32_t count_ = 0;
  // Only the entries up to the file's last line are held; the rest are empty.
  std::vector<std::string> entries_;
};

}  // namespace fptr
