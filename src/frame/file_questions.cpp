/*
 * Keeps the latest disk error of a run that has no one to ask and later words it as one line,
 * empty while its code is 0.
 */
#include "frame/file_questions.h"

#include "frame/errors.h"
#include "platform/cp437.h"

namespace hp {

int UnattendedFileQuestions::ReportDiskError(const DiskError& error) {
    recorded_ = error;
    return 1;
}

std::string UnattendedFileQuestions::DiskErrorLine() const {
    if (recorded_.code == 0) return {};
    std::string line = Cp("Schwerer Disk-IO/Fehler : ") + DosErrorText(recorded_.code);
    if (!recorded_.file.empty()) line += " bei " + recorded_.file;
    return line;
}

}  // namespace hp
