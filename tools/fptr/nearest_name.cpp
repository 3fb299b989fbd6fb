/*
 * Finds the candidate closest to a name by lower-casing both and comparing edit distances,
 * computed with a single table row.
 */
#include "nearest_name.h"

#include <algorithm>

namespace fptr::tool {

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // row[j] still belongs to the previous character of a; it is saved before being overwritten
      // because the next column needs it as its diagonal.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string NearestName(std::string_view name, const std::vector<std::string_view>& candidates, size_t maxDistance) {
  const std::string lower = LowerAscii(name);
  std::string_view best;
  size_t bestDistance = maxDistance;
  for (std::string_view candidate : candidates) {
    const size_t d = EditDistance(lower, LowerAscii(candidate));
    // Strictly less: a tie keeps the earlier candidate, and with maxDistance 3 a distance of 3
    // gives an empty result.
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return std::string(best);
}

}  // namespace fptr::tool
