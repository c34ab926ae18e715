#pragma once
// What the subcommands of batch use share: their arguments, their failures, the
// installation, paths given on the command line, and the progress on stderr.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/file_questions.h"

namespace hp::batch {

// A subcommand's end other than success: status BatchJobFailed or BatchUsageError, and
// the one line for stderr (CP437; the program name and the subcommand come before it).
struct Failure {
    int status;
    std::string message;
};
[[noreturn]] void Fail(std::string_view cp437Message);
[[noreturn]] void UsageError(std::string_view cp437Message);

// An option of a subcommand: "--name", "--name VALUE" or "--name=VALUE".
struct OptionRule {
    std::string_view name;  // with the leading "--"
    bool takesValue = false;
};

struct Arguments {
    std::vector<std::string> positional;                     // UTF-8, in order
    std::vector<std::pair<std::string, std::string>> given;  // option name, value (UTF-8)
    bool Has(std::string_view name) const;
    // The last value of the option, or fallback.
    std::string Value(std::string_view name, std::string_view fallback = {}) const;
    std::vector<std::string> Values(std::string_view name) const;
};

// Parses args against the subcommand's options and the shared ones (--installation DIR,
// --force, --progress, --help); between min and max positional arguments. A usage error
// otherwise.
Arguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& own,
                         size_t minPositional, size_t maxPositional);

// A path of the command line (UTF-8) as the program names files (CP437), absolute, so
// that it keeps its meaning when the installation is the working directory.
std::string ProgramPathOf(const std::string& utf8Path);
// A file name split as the jobs take it: the directory and the name without the
// extension `ext` (".BLD"; matched ignoring case, added when missing).
struct SplitName {
    std::string dir, name;
};
SplitName SplitFileName(const std::string& programPath, std::string_view ext);

// Makes the installation the working directory (--installation, else the working
// directory itself) and starts the modules as the interactive program does, without the
// screen: the installation files (TRV.FIL, TRV.INF, fonts) and each job's start-up. No
// question of the guarded files is asked. A failure ends the program (reported by
// RunCommandLine).
void StartInstallation(const Arguments& args);

// A path for a message: the parts that exist by their real names (a job may have
// upper-cased the name it was given).
std::string RealName(const std::string& cp437Path);
// The message of an existing output file that --force was not given for (a usage error).
std::string OutputExists(const std::string& cp437Path);

// Progress on stderr, when enabled: a line per step, its dots as a count.
void ProgressLine(std::string_view cp437Text);
void ProgressDot();
void ProgressEnd();  // ends the step line begun
// A warning on stderr, whether progress is shown or not: one line (CP437).
void WarningLine(std::string_view cp437Text);

// stdout: one line (CP437 converted to UTF-8, "\n" after it).
void PrintLine(std::string_view cp437Text);
void PrintUtf8Line(std::string_view utf8Text);

// The subcommands; files answers the file questions of the run.
int RunExport(const std::vector<std::string>& args, UnattendedFileQuestions& files);
int RunImport(const std::vector<std::string>& args, UnattendedFileQuestions& files);
int RunArchive(const std::vector<std::string>& args, UnattendedFileQuestions& files);
int RunCatalogue(const std::vector<std::string>& args, UnattendedFileQuestions& files);
int RunInfo(const std::vector<std::string>& args, UnattendedFileQuestions& files);
int RunSvg(const std::vector<std::string>& args, UnattendedFileQuestions& files);

}  // namespace hp::batch
