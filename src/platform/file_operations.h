#pragma once
// Operations on files and directories by their paths.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/io_codes.h"

namespace hp {

// Whether two paths name one existing file (the same device and inode, links followed).
bool SameFile(std::string_view a, std::string_view b);
bool FileExistsAt(std::string_view path);  // an existing plain file
bool DirectoryExists(std::string_view path);
int DeleteFile(std::string_view path);  // a directory or a write-protected file: 5
// Never overwrites another file (5); renaming to another letter case only is allowed.
// Across file systems: 17.
int RenameFile(std::string_view from, std::string_view to);
int MakeDirectory(std::string_view path);
int SetFileTime(std::string_view path, time_t modified);

// Current directory as a program path (CP437, no trailing "/" except for the root).
int GetCurrentDir(std::string& dir);
int ChangeDir(std::string_view dir);

// Free bytes for the user and the allocation unit of the file system holding path.
int FreeSpace(std::string_view path, uint64_t* freeBytes, uint32_t* unitBytes);
// The device of the file system holding path ("the drive").
int DeviceOf(std::string_view path, uint64_t* device);

// Environment variable as CP437 text ("" when unset).
std::string GetEnvironment(const char* name);

}  // namespace hp
