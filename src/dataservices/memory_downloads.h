#pragma once
// Pieces of the memory downloads that stand on their own.
#include <cstddef>
#include <cstdint>

namespace fptr {

// The name of a memory in the download's caption: 'A' "flash", 'F' "fiscal", 'O' "operative",
// 'P' "program"; empty for any other letter.
const char* MemoryName(char memoryLetter);

}  // namespace fptr
