/*
 * Translates a host errno into the file layer's result code through a fixed switch; only ENOENT
 * looks at the file system again.
 */
#include "platform/io_codes.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/files_internal.h"

namespace hp {
using namespace files_internal;

int IoCodeFromErrno(int err, std::string_view path) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT: {
            // With no path there is no parent to examine, so the code stays 2.
            if (path.empty()) return 2;
            const std::string parent = ParentOf(std::string(path));
            struct stat st;
            // Any stat failure, even a denied search, gives 3, as does a parent that is no
            // directory. This call may overwrite errno.
            return (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 2 : 3;
        }
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
            return 5;
        case EBADF:
            return 6;
        case EINVAL:
            return 12;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoWriteError;
        case EROFS:
            return 150;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return 152;
        case EIO:
            return 154;
        default:
            return 162;
    }
}

}  // namespace hp
