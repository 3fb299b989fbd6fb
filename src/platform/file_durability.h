#pragma once
// What it takes to replace a file safely beyond the standard library: a temporary file that
// is new and private, bytes flushed to the disk, the old file's access rights kept, a rename
// that survives a power loss, and the temporary files of killed writers cleared away.
#include <cstdio>
#include <string>

namespace fptr {

// Flushes the stream and the system's cache of the file to the disk; false when that fails.
bool FlushFileToDisk(std::FILE* file);
// Gives the open file the access rights of the file at path, when that exists.
void CopyAccessRights(const std::string& path, std::FILE* file);
// Makes a rename inside the folder durable (where the system needs that).
void FlushFolderToDisk(const std::string& folder);

// The name (without folder) of a new temporary file of this process for the file named base:
// ".<base>.tmp.<process id>.<n>", n counting up within the process.
std::string TemporaryFileName(const std::string& base);
// Removes from folder the temporary files of base (the form above) whose writer process no
// longer runs: what a writer killed between creating and renaming its file left behind. The
// files of running processes (and of processes that cannot be asked) stay.
void RemoveDeadWritersFiles(const std::string& folder, const std::string& base);
// Creates path (UTF-8) as a new file for writing, never opening one that exists (nor a link
// placed there); readable and writable by its owner only (CopyAccessRights may then give it
// another file's rights). nullptr when it cannot be created, errno EEXIST when the name is
// taken.
std::FILE* CreateNewFile(const std::string& path);

}  // namespace fptr
