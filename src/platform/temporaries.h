#pragma once
// The program's temporary files: removed at a signal, and after a killed run.
#include <string>
#include <string_view>

namespace hp {

// Files being written that a signal must remove (the import's temporaries and the
// temporaries of files being replaced). Async-signal-safe removal.
// A fixed table of paths; when it is full, a path is not registered. A relative path
// is kept joined to the current directory, so that a signal that comes while the program
// looks into another directory removes the right file.
void RegisterTemporaryFile(const std::string& hostPath);
void UnregisterTemporaryFile(const std::string& hostPath);
void RemoveTemporaryFilesFromSignal();

// Temporaries of this program that a process left behind when it was killed: in dir, the
// files named stem + "." + pid (and "-n" after it), whose process no longer exists, are
// removed. Symbolic links and other files are left alone.
void RemoveStaleTemporaries(std::string_view dir, std::string_view stem);

}  // namespace hp
