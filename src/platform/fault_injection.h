#pragma once
// Failures planted in the file operations, for tests.
#include <string>
#include <string_view>

namespace hp {

// Fault injection for tests: the next `times` operations `op` on a path whose resolved
// form (relative or absolute) ends with pathSuffix, ignoring ASCII case, fail with code
// (times < 0: always), without touching the disk.
//   Open: File::Open Read/ReadWrite; Create: File::Open Create/Replace; Read, Write,
//   Seek, Close: the File operations; Stat: StatFile, FileExistsAt, DirectoryExists,
//   DeviceOf, File::Size; List: ListDirectory; CurrentDir: GetCurrentDir (on the
//   working directory); the others their namesakes.
enum class FileOp {
    Open,
    Create,
    Read,
    Write,
    Close,
    Delete,
    Rename,
    MakeDir,
    ChangeDir,
    List,
    Seek,
    Stat,
    SetTime,
    FreeSpace,
    CurrentDir
};
void InjectFault(FileOp op, std::string pathSuffix, int code, int times = -1);
void ClearFaults();
// The injected code for this operation on this host path, or 0 (consumes one use).
int InjectedFault(FileOp op, std::string_view hostPath);
// Tests: forget the faults and the registered temporary files (nothing is removed).
void ResetFiles();

}  // namespace hp
