#pragma once
// Files with the DOS semantics the program relies on, on POSIX: every header of the file
// layer at once, for the levels above that use most of them. Every path given to these
// functions is CP437 text; "\" counts as "/", and each component is resolved exactly
// first, else by the first entry equal ignoring ASCII case. Every operation reports an
// IoCode value (0 = success, see IoCodeFromErrno).
#include "platform/directory_locks.h"
#include "platform/dos_listing.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/io_codes.h"
#include "platform/path_resolution.h"
#include "platform/temporaries.h"
#include "platform/text_reader.h"
