#pragma once
// What it takes to replace a file safely beyond the standard library: bytes flushed to the
// disk, the old file's access rights kept, and a rename that survives a power loss.
#include <cstdio>
#include <string>

namespace fptr {

// Flushes the stream and the system's cache of the file to the disk; false when that fails.
bool FlushFileToDisk(std::FILE* file);
// Gives the open file the access rights of the file at path, when that exists.
void CopyAccessRights(const std::string& path, std::FILE* file);
// Makes a rename inside the folder durable (where the system needs that).
void FlushFolderToDisk(const std::string& folder);

}  // namespace fptr
