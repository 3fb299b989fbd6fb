#include "dataservices/client_index.h"

#include "core/text_encoding.h"
#include "dataservices/pc_text_file.h"

namespace fptr {

namespace {
const std::string kNoClient;
}  // namespace

void ClientIndex::Clear() {
  count_ = 0;
  entries_.clear();
  entries_.shrink_to_fit();
}

const std::string& ClientIndex::Entry(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= entries_.size()) return kNoClient;
  return entries_[static_cast<size_t>(i)];
}

void ClientIndex::Build(const std::string& path, int32_t count) {
  Clear();
  if (count <= 0) return;
  count_ = count;
  PcTextFileReader reader;
  if (!reader.Open(path)) return;
  std::string line;
  for (int32_t i = 0; i < count && reader.ReadLine(&line); ++i) {
    char* fields[kMaxTabFields];
    if (SplitTabFields(line.data(), fields) < 2) {
      entries_.emplace_back();
      continue;
    }
    std::string field(fields[1]);
    field.resize(TrimTrailingBlanks(field.data()));
    entries_.push_back(std::move(field));
  }
}

}  // namespace fptr
