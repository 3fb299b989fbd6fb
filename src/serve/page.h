#pragma once
// The service's one page at /: the printers, their state, paper and queue, the last tasks with
// their outcome, and the paper roll of a virtual printer. Plain HTML and script, nothing
// fetched from elsewhere.
#include <string>

namespace fptr::serve {

const std::string& PageHtml();

}  // namespace fptr::serve
