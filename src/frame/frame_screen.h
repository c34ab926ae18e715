#pragma once
// The frame on the screen: the file questions asked and shown there (the retry prompt on
// the status line, the full-screen disk error report), and the fatal error report of the
// program's end.
#include "frame/file_questions.h"

namespace hp {

// "  Abbruch (J/N) ?" on the status line after the error's text; true for "J".
bool AskAbortOnStatusLine(int code);
// The full-screen disk error report; waits for a key and gives exit status 0.
int ShowDiskErrorReport(const DiskError& error);

class ScreenFileQuestions final : public FileQuestions {
  public:
    bool AbortAfterOpenError(int code) override { return AskAbortOnStatusLine(code); }
    int ReportDiskError(const DiskError& error) override { return ShowDiskErrorReport(error); }
};

// Prints the fatal error report (the screen has been cleared by the caller).
void ReportFatalError();
// The configuration's exit handler: normal text attribute, text window on the whole
// screen, clear it, the fatal error report if one is recorded, then the attribute and
// the cursor shape of start-up again.
void ConfigExitHandler();

}  // namespace hp
