#pragma once
// The IoCode values every file operation reports (0 = success).
#include <string_view>

namespace hp {

// Host error number -> IoCode: ENOENT 2 (3 when a directory of the path is missing),
// ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EISDIR/EEXIST 5, EBADF 6, EINVAL 12,
// ENOSPC/EDQUOT/EFBIG 101, EROFS 150, ENXIO/ENODEV/ENOMEDIUM 152, EIO 154, other 162;
// 0 gives 0. path is the host path of the failed operation (for telling 2 from 3).
int IoCodeFromErrno(int err, std::string_view path = {});

inline constexpr int IoReadError = 100;  // short or failed read
inline constexpr int IoWriteError = 101;
inline constexpr int IoNotOpen = 103;  // an operation on a File that is not open
// A new file was to be put in place, but a file of its name appeared meanwhile (it stays).
inline constexpr int IoAlreadyThere = 80;

}  // namespace hp
