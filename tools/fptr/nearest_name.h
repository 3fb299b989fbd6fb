#pragma once
// The nearest of a list of names to a mistyped one, for "did you mean" hints.
#include <string>
#include <string_view>
#include <vector>

namespace fptr::tool {

// The text with ASCII letters in lower case.
std::string LowerAscii(std::string_view text);

// Edit distance (insertions, deletions, substitutions) of two texts.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to name, compared without regard to ASCII case, when its distance is
// below maxDistance (a candidate equal but for case has distance 0); else empty.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& candidates,
                        size_t maxDistance = 3);

}  // namespace fptr::tool
