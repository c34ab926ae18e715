#pragma once
// Batch use: the jobs of the main menu from the command line, without the screen.
//
//   hilfsprogramme export DRAWING [OUT.DXF]
//   hilfsprogramme import IN.DXF|IN.DWG [DRAWING]
//   hilfsprogramme archive DRAWING TARGET [LIBRARY-TARGET]
//   hilfsprogramme catalogue [LIBRARY]
//   hilfsprogramme info FILE.BLD
//
// Each subcommand answers its job's questions from its options (a second implementation
// of the job's question interface beside the screen dialogs); progress goes to stderr
// only when stderr is a terminal or with --progress; an error is one line on stderr.
// Exit status 0 success, 1 the job failed, 2 a usage error (an existing output without
// --force included).
#include <string>
#include <vector>

namespace hp {

inline constexpr int BatchOk = 0;
inline constexpr int BatchJobFailed = 1;
inline constexpr int BatchUsageError = 2;

// The first argument is a subcommand, --help or --version (arguments beginning with "/"
// keep their meaning for the interactive program).
bool IsBatchCommand(const std::vector<std::string>& args);

// Runs the subcommand; args are UTF-8, without the program name. Returns the exit status.
int RunCommandLine(const std::vector<std::string>& args);

struct CommandLineState {
    std::string command;    // the subcommand running ("" before)
    bool progress = false;  // stderr is a terminal, or --progress
    bool stderrIsTerminal = false;
    // The progress line begun on stderr (UTF-8) and the dots of its step.
    std::string stepText;
    long dots = 0;
    bool stepOpen = false;
};
CommandLineState& CommandLine();
void ResetCommandLine();

}  // namespace hp
