/*
 * Runs one job without the program's screen: the first argument selects it from a table, the rest
 * goes to its function, and however it ends becomes an exit status and, on failure, an error line.
 * Jobs give up by throwing, through Fail and UsageError, and RunSubcommand is where those
 * exceptions stop. The helpers for the jobs parse arguments, resolve paths and load the
 * installation, to be used in that order because the last may change the working directory.
 * Results go to stdout; errors, warnings and progress go to stderr and share the state behind
 * CommandLine().
 */
#include "program/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "frame/errors.h"
#include "geom/geometry.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/terminal_console.h"
#include "program/batch.h"
#include "program/start_up.h"

namespace hp {

namespace {

constexpr const char* kProgramName = "hilfsprogramme";
constexpr const char* kVersionLine = "Hilfsprogramme V5.05";

struct Subcommand {
    std::string_view name;
    int (*run)(const std::vector<std::string>& args, UnattendedFileQuestions& files);
    std::string_view help;  // UTF-8
};

// RunCommandLine appends this to a command's help, except for info, whose text carries its own
// --help line.
constexpr std::string_view kSharedOptions =
    "  --installation DIR  die Installation (TRV.FIL, TRV.INF) in DIR statt im\n"
    "                      Arbeitsverzeichnis\n"
    "  --progress          Fortschritt auf stderr, auch wenn stderr kein Terminal ist\n"
    "  --help              diese Hilfe\n";

// An entry here makes a command callable; kGeneralHelp lists the commands separately and has to be
// changed along with it. These texts are UTF-8, unlike the messages given to Fail or Warn, which
// stay in codepage 437 until they are written.
const Subcommand kSubcommands[] = {
    {"export", batch::RunExport,
     "Aufruf: hilfsprogramme export ZEICHNUNG [AUSGABE.DXF] [Optionen]\n"
     "Schreibt die Zeichnung (ZEICHNUNG oder ZEICHNUNG.BLD) als DXF-Datei, ohne Angabe\n"
     "als ZEICHNUNG.DXF daneben. Die Layer-Belegung ist die der Zeichnung (ZEICHNUNG.LAY,\n"
     "vom Einlesen), ohne sie die aus TRV.INF und LAYERS.DEF. Die Macros kommen aus dem\n"
     "Bibliothekspfad, sonst aus dem Verzeichnis ZEICHNUNG daneben (vom Einlesen).\n"
     "  --library DIR       die Macros aus DIR statt aus dem Bibliothekspfad\n"
     "  --force             eine vorhandene Ausgabedatei ersetzen\n"},
    {"import", batch::RunImport,
     "Aufruf: hilfsprogramme import EINGABE.DXF [ZEICHNUNG] [Optionen]\n"
     "Liest die DXF-Datei als Zeichnung ein (ohne Angabe: EINGABE.BLD daneben); die\n"
     "Macros kommen in das Verzeichnis EINGABE neben der DXF-Datei, die Layer-Namen und\n"
     "-Farben der Ebenen in EINGABE.LAY neben die Zeichnung (für das Schreiben als DXF).\n"
     "Eine DWG-Datei (R13 bis R2018, an ihrer Kennung erkannt) wird dafür mit LibreDWG in\n"
     "DXF umgewandelt; das braucht Node.js und das Paket von scripts/install_deps.sh.\n"
     "  --layer NAME=EBENE  den Layer NAME auf die Ebene legen (1-7, 8, A-X; 0 läßt ihn\n"
     "                      weg; mehrfach)\n"
     "  --distinct-levels   jeder andere Layer auf eine eigene Ebene, solange Ebenen frei\n"
     "                      sind (ohne: die Ebene seines ersten Buchstabens)\n"
     "  --explode           BLOCKS zu Gruppen zerlegen\n"
     "  --unit U            die Basis-Einheit: die Auflösung der Zeichnung in mm, ein\n"
     "                      Schritt der Koordinaten (ohne Angabe: der Vorschlag)\n"
     "  --normalise         die Aufhängepunkte der Macros normieren\n"
     "  --force             vorhandene Zeichnung und Macros ersetzen\n"},
    {"archive", batch::RunArchive,
     "Aufruf: hilfsprogramme archive ZEICHNUNG ZIEL [MACRO-ZIEL] [Optionen]\n"
     "Kopiert alle Dateien der Zeichnung nach ZIEL und ihre Macros nach MACRO-ZIEL\n"
     "(ohne Angabe: das Unterverzeichnis ZIEL/ZEICHNUNG). Die Macros kommen aus dem\n"
     "Bibliothekspfad, sonst aus dem Verzeichnis ZEICHNUNG neben der Zeichnung.\n"
     "  --replace=ask|all|none  vorhandene Zieldateien: fragen (nur am Terminal), alle\n"
     "                      ersetzen, keine ersetzen; ohne Angabe beendet eine\n"
     "                      vorhandene Zieldatei den Auftrag vor dem Kopieren\n"
     "  --force             wie --replace=all\n"
     "  --library DIR       die Macros aus DIR statt aus dem Bibliothekspfad\n"},
    {"catalogue", batch::RunCatalogue,
     "Aufruf: hilfsprogramme catalogue [BIBLIOTHEK] [Optionen]\n"
     "Schreibt die Katalogblätter LIBDOC01 ... der Macros der Bibliothek (ohne Angabe:\n"
     "der Bibliothekspfad) in den Zeichnungspfad.\n"
     "  --format A4|A3|A2   das Blattformat (ohne Angabe: A4)\n"
     "  --scale M           die größte Vergrößerung (mindestens 0.5, ohne Angabe: 8)\n"
     "  --force             vorhandene Blätter ersetzen\n"},
    {"info", batch::RunInfo,
     "Aufruf: hilfsprogramme info DATEI.BLD [--json]\n"
     "Zeigt die Kopfdaten und jedes Element der Zeichnungs- oder Macrodatei, eine\n"
     "Zeile je Element (Koordinaten in Zeichnungseinheiten).\n"
     "  --json              ein JSON-Objekt je Zeile\n"
     "  --help              diese Hilfe\n"},
    {"svg", batch::RunSvg,
     "Aufruf: hilfsprogramme svg ZEICHNUNG [BILD.svg] [Optionen]\n"
     "        hilfsprogramme svg --library-page [BIBLIOTHEK] VERZEICHNIS [Optionen]\n"
     "Zeichnet die Zeichnung oder Macrodatei mit ihren Macros als SVG-Bild in mm, ohne\n"
     "Angabe als ZEICHNUNG.svg daneben. Die Macros kommen aus dem Bibliothekspfad, sonst\n"
     "aus dem Verzeichnis ZEICHNUNG daneben (vom Einlesen). Mit --library-page: ein Bild\n"
     "je Macro der Bibliothek (ohne Angabe der Bibliothekspfad) und index.html, eine\n"
     "Seite mit allen Macros und einem Suchfeld, in VERZEICHNIS.\n"
     "  --library DIR       die Macros aus DIR statt aus dem Bibliothekspfad\n"
     "  --library-page      die Seite der Macro-Bibliothek statt einer Zeichnung\n"
     "  --force             ein vorhandenes Bild, eine vorhandene index.html ersetzen\n"},
};

constexpr std::string_view kGeneralHelp =
    "Aufruf: hilfsprogramme                 das Programm am Terminal (80 x 25)\n"
    "        hilfsprogramme BEFEHL ...      ein Auftrag ohne Bildschirm:\n"
    "  export     Zeichnung als DXF-Datei schreiben\n"
    "  import     DXF-Datei als Zeichnung einlesen\n"
    "  archive    Zeichnung mit ihren Macros archivieren\n"
    "  catalogue  Katalogblätter einer Macro-Bibliothek schreiben\n"
    "  info       Inhalt einer Zeichnungsdatei zeigen\n"
    "  svg        Zeichnung oder Macro-Bibliothek als SVG-Bilder zeigen\n"
    "hilfsprogramme BEFEHL --help zeigt die Optionen eines Befehls, --version die Version.\n"
    "Status: 0 erfolgreich, 1 Auftrag gescheitert, 2 falscher Aufruf.\n";

// Compares exactly, case included. The pointer leads into the static table, so it stays valid;
// null means there is no such command.
const Subcommand* FindSubcommand(std::string_view name) {
    for (const Subcommand& c : kSubcommands)
        if (c.name == name) return &c;
    return nullptr;
}

void WriteStderr(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    // Flushed so that a progress text without a line end shows at once.
    std::fflush(stderr);
}

// "hilfsprogramme export: " and the message, one line on stderr.
void ReportError(std::string_view cp437Message) {
    batch::ProgressEnd();
    std::string line = kProgramName;
    // The command is empty until RunCommandLine has recognised one, so an unknown command is
    // reported under the program name alone.
    if (!CommandLine().command.empty()) line += " " + CommandLine().command;
    line += ": ";
    std::string message(cp437Message);
    while (!message.empty() && message.back() == ' ') message.pop_back();
    line += Cp437ToUtf8(message) + "\n";
    WriteStderr(line);
}

// The console of a batch run: nothing to show and no one at the keyboard. A job that
// looks for a key anyway (a fault of the command line's answers) ends with a message
// instead of waiting: a key wait polls KeyPending until a key comes.
struct QuestionWithoutTerminal {};

class NoTerminal final : public ConsoleBackend {
  public:
    DisplayInfo Display() override { return DisplayInfo{}; }
    void Present(const Screen&) override {}
    // The exception is a type of its own, not derived from std::exception, so RunSubcommand can
    // answer it with its own message instead of reporting an internal error.
    bool KeyPending() override { throw QuestionWithoutTerminal{}; }
    uint8_t PeekKeyByte() override { throw QuestionWithoutTerminal{}; }
    uint8_t ReadKeyByte() override { throw QuestionWithoutTerminal{}; }
    bool ShiftAltHeld() override { return false; }
    bool MouseReset() override { return false; }
    int MouseButtons() override { return 0; }
    void MouseMotion(int& dx, int& dy) override { dx = dy = 0; }
    // Returns at once, since a pause has no one to watch it. NowMs still follows a real clock, so
    // a wait measured by it comes to an end.
    void Delay(int) override {}
    void Sound(int, int) override {}
    uint64_t NowMs() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

// The message of an end of the program inside a job: the fatal error, the disk error or
// the run-time error recorded, in this order.
std::string EndMessage(const UnattendedFileQuestions& files) {
    if (FatalErrorCode() != 0) return FatalErrorMessage(FatalErrorCode());
    if (const std::string disk = files.DiskErrorLine(); !disk.empty()) return disk;
    if (RunTimeErrorCode() != 0) return RunTimeErrorReport();
    // Reached when the program was ended without one of the three being recorded.
    return Cp("Auftrag abgebrochen");
}

// No one to ask: the run's file answers stop at once and record the disk error.
int RunSubcommand(const Subcommand& command, const std::vector<std::string>& args) {
    // Declared outside the try block so that the ProgramEnd handler can still ask it for the disk
    // error.
    UnattendedFileQuestions files;
    try {
        return command.run(args, files);
    } catch (const batch::Failure& f) {
        // The status travels in the exception: BatchJobFailed from Fail, BatchUsageError from
        // UsageError.
        ReportError(f.message);
        return f.status;
    } catch (const ProgramEnd&) {
        ReportError(EndMessage(files));
        return BatchJobFailed;
    } catch (const QuestionWithoutTerminal&) {
        ReportError(Cp("eine Frage des Auftrags braucht ein Terminal"));
        return BatchJobFailed;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, the base class of bad_alloc,
        // which would otherwise take it and report an internal error.
        ReportError(FatalErrorMessage(FatalCode::OutOfMemory));
        return BatchJobFailed;
    } catch (const std::exception& e) {
        RecordInternalError(e.what());
        ReportError(RunTimeErrorReport());
        return BatchJobFailed;
    }
}

}  // namespace

CommandLineState& CommandLine() {
    // One state for the whole process, created on first use; RunCommandLine fills it, and the
    // progress functions and ReportError read it.
    static CommandLineState state;
    return state;
}

void ResetCommandLine() {
    CommandLine() = CommandLineState{};
}

// False for an empty list or an unknown first word. RunCommandLine accepts both all the same: it
// answers the first with the general help and the second with a usage error.
bool IsBatchCommand(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    return args[0] == "--help" || args[0] == "--version" || FindSubcommand(args[0]) != nullptr;
}

int RunCommandLine(const std::vector<std::string>& args) {
    CommandLineState& state = CommandLine();
    state.stderrIsTerminal = isatty(STDERR_FILENO) == 1;
    if (args.empty() || args[0] == "--help") {
        batch::PrintUtf8Line(std::string(kGeneralHelp.substr(0, kGeneralHelp.size() - 1)));
        return BatchOk;
    }
    if (args[0] == "--version") {
        batch::PrintUtf8Line(kVersionLine);
        return BatchOk;
    }
    const Subcommand* command = FindSubcommand(args[0]);
    if (command == nullptr) {
        ReportError(Cp("unbekannter Befehl: ") + Cp(args[0]));
        return BatchUsageError;
    }
    state.command = std::string(command->name);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Looked for before the job parses its arguments, so help is shown even beside options that
    // would be refused, and without starting the job. After -- the word is an ordinary argument.
    for (const std::string& a : rest) {
        if (a == "--") break;
        if (a == "--help") {
            std::string text(command->help);
            if (command->name != "info") text += kSharedOptions;
            batch::PrintUtf8Line(text.substr(0, text.size() - 1));
            return BatchOk;
        }
    }
    // Searched in the raw arguments because they are parsed only inside the job, and progress has
    // to be settled before that. ParseArguments must still know --progress, or it would refuse it
    // as an unknown option.
    state.progress =
        state.stderrIsTerminal || std::find(rest.begin(), rest.end(), "--progress") != rest.end();

    // The program's end inside a job runs the exit handlers (the import's temporary
    // files, a drawing left open, a DXF file not finished) before the message.
    SetBackend(std::make_unique<NoTerminal>());
    InstallTemporaryFileSignalHandlers();
    int status = BatchOk;
    {
        // The inner block ends this object's life after RunSubcommand has returned its status and
        // before the function returns it.
        const ExitHandlersAtScopeEnd atEnd;
        status = RunSubcommand(*command, rest);
    }
    batch::ProgressEnd();
    return status;
}

// ---- what the subcommands share

namespace batch {

// Throws and does not return; callers rely on that, for instance in switch cases without a break.
// The message is copied because the exception outlives the caller's string.
void Fail(std::string_view cp437Message) {
    throw Failure{BatchJobFailed, std::string(cp437Message)};
}

void UsageError(std::string_view cp437Message) {
    throw Failure{BatchUsageError, std::string(cp437Message)};
}

bool Arguments::Has(std::string_view name) const {
    return std::any_of(given.begin(), given.end(), [&](const auto& g) { return g.first == name; });
}

// The last one given wins: --library A --library B yields B. The fallback comes back when the
// option is absent; an option that takes no value yields an empty string, so Has is the test for
// those.
std::string Arguments::Value(std::string_view name, std::string_view fallback) const {
    std::string value(fallback);
    for (const auto& [n, v] : given)
        if (n == name) value = v;
    return value;
}

// Keeps the order given and the duplicates, for options that may be repeated, such as --layer of
// the import.
std::vector<std::string> Arguments::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : given)
        if (n == name) values.push_back(v);
    return values;
}

// Goes through the arguments once and sorts them into names and options, which may be mixed; an
// option must match the command's own rules or one of the three added here. The number of names is
// tested last, so an unknown option is reported before a missing name.
Arguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& own,
                         size_t minPositional, size_t maxPositional) {
    std::vector<OptionRule> rules = own;
    rules.push_back({"--installation", true});
    rules.push_back({"--force", false});
    rules.push_back({"--progress", false});
    Arguments parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A single - and an empty string count as names and not as options, as does everything
        // after --.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t eq = a.find('=');
        // Without an equals sign eq is npos and substr yields the whole argument; --scale=4 gives
        // the name --scale.
        const std::string name = a.substr(0, eq);
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const OptionRule& s) { return s.name == name; });
        // This has to throw: the lines below dereference rule, which must not be rules.end()
        // there.
        if (rule == rules.end()) UsageError(Cp("unbekannte Option: ") + Cp(name));
        std::string value;
        if (rule->takesValue) {
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // For --library DIR the increment consumes DIR, so the loop does not take it for a
                // name as well. The next argument is taken whatever it looks like, even if it
                // begins with a dash.
                value = args[++i];
            } else {
                UsageError(Cp("Option ohne Wert: ") + Cp(name));
            }
        } else if (eq != std::string::npos) {
            // An option without a value refuses one, so --force=1 is a usage error.
            UsageError(Cp("Option ohne Wert: ") + Cp(name));
        }
        parsed.given.emplace_back(name, value);
    }
    if (parsed.positional.size() < minPositional) UsageError(Cp("zu wenige Argumente"));
    if (parsed.positional.size() > maxPositional)
        UsageError(Cp("zu viele Argumente: ") + Cp(parsed.positional[maxPositional]));
    return parsed;
}

// Gives an absolute codepage 437 path with forward slashes. A relative argument is joined to the
// directory current at the time of the call, so callers resolve their paths before
// StartInstallation. An empty path, or one that codepage 437 cannot express, is a usage error.
std::string ProgramPathOf(const std::string& utf8Path) {
    std::string path;
    if (utf8Path.empty() || !Utf8ToCp437(utf8Path, path))
        UsageError(Cp("Pfad ohne Zeichen in Codepage 437: ") + Cp(utf8Path));
    path = ForwardSlashes(path);
    if (path[0] == '/') return path;
    std::string cwd;
    if (GetCurrentDir(cwd) != 0) FatalError(FatalCode::ProgramPath);
    return JoinPath(cwd, path);
}

SplitName SplitFileName(const std::string& programPath, std::string_view ext) {
    const PathParts parts = SplitPath(programPath);
    SplitName split;
    // The directory without its separator, but for the root.
    split.dir = parts.dir.size() > 1 ? parts.dir.substr(0, parts.dir.size() - 1) : parts.dir;
    // The extension is dropped only if it is the expected one, in either case of letters. With
    // .BLD, /a/PLAN.bld gives the directory /a and the name PLAN, while /a/PLAN.X keeps the name
    // PLAN.X; a file called just .BLD keeps its whole name.
    const bool named = !parts.name.empty() && EqualIgnoringAsciiCase(parts.ext, ext);
    split.name = named ? parts.name : parts.name + parts.ext;
    return split;
}

// The directory is changed first, because the installation's files are looked for in the working
// directory. A relative path resolved after this call would refer to the installation.
void StartInstallation(const Arguments& args) {
    if (args.Has("--installation")) {
        const std::string dir = ProgramPathOf(args.Value("--installation"));
        if (ChangeDir(dir) != 0) Fail(Cp("Installation nicht gefunden: ") + dir);
    }
    InitGeometryConstants();
    LoadInstallation();
    StartJobs();
}

std::string RealName(const std::string& cp437Path) {
    return PathOnDisk(cp437Path);
}

std::string OutputExists(const std::string& cp437Path) {
    return Cp("Datei schon vorhanden (--force ersetzt sie): ") + RealName(cp437Path);
}

// ---- progress

void ProgressLine(std::string_view cp437Text) {
    if (!CommandLine().progress) return;
    // Ends the step before, so the new one starts on its own line. That line stays open until
    // ProgressEnd, and the text is kept because ProgressDot writes it again.
    ProgressEnd();
    CommandLineState& s = CommandLine();
    s.stepText = Cp437ToUtf8(cp437Text);
    s.dots = 0;
    s.stepOpen = true;
    WriteStderr(s.stepText);
}

void ProgressDot() {
    if (!CommandLine().progress) return;
    CommandLineState& s = CommandLine();
    ++s.dots;
    // On a terminal the count runs on in place; in a file it comes once, at the end.
    if (s.stderrIsTerminal) WriteStderr("\r" + s.stepText + " " + std::to_string(s.dots));
}

void ProgressEnd() {
    CommandLineState& s = CommandLine();
    // Without an open step nothing is written, so ReportError and WarningLine can call this
    // whether or not progress is shown, and a second call does nothing.
    if (!s.stepOpen) return;
    // With stderr in a file a step thus becomes one line, such as Bibliothek LIB 12.
    if (s.dots > 0 && !s.stderrIsTerminal) WriteStderr(" " + std::to_string(s.dots));
    WriteStderr("\n");
    s.stepOpen = false;
    s.stepText.clear();
    s.dots = 0;
}

void WarningLine(std::string_view cp437Text) {
    // Unlike the progress lines, a warning is written even when progress is off.
    ProgressEnd();
    WriteStderr(Cp437ToUtf8(cp437Text) + "\n");
}

void PrintLine(std::string_view cp437Text) {
    PrintUtf8Line(Cp437ToUtf8(cp437Text));
}

void PrintUtf8Line(std::string_view utf8Text) {
    // The length is passed because a string_view need not end in a zero byte. The line end is
    // added here, so the text must come without one; RunCommandLine cuts the last character off
    // the help texts for this reason.
    std::fwrite(utf8Text.data(), 1, utf8Text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace batch

}  // namespace hp
