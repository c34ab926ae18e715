/*
 * Runs Python helper scripts as child processes and turns their printed lines into a report for
 * assertions. CheckDxfWithPeer starts the checking script through RunPeerScript, which builds a
 * shell command, collects the output and sorts the exit status into "cannot run" or "ran". The
 * output is parsed only after exit status 0, so a failed read leaves the report's counts at their
 * defaults while the raw output stays available for messages.
 */
#include "dxfout/dxf_peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace hp::test {

namespace {

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and reopens: it's becomes 'it'\''s'. An empty argument
// still arrives as ''.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// A variable that is set but empty counts as unset.
std::string Interpreter() {
    const char* env = std::getenv("HP_PYTHON");
    return env != nullptr && *env != '\0' ? env : "/usr/bin/python3";
}

// Each line starts with a key; lines with other keys are ignored, which matters because error
// output is mixed into the same text.
void Parse(PeerReport& r) {
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "audit_errors") {
            fields >> r.auditErrors;
        } else if (key == "audit_fixes") {
            fields >> r.auditFixes;
        } else if (key == "audit_message") {
            // Takes the rest of the line after the key and one blank, since messages and names may
            // contain blanks that >> would split at.
            r.auditMessages.push_back(line.substr(key.size() + 1));
        } else if (key == "entity") {
            std::string type;
            int count = 0;
            fields >> type >> count;
            r.entities[type] = count;
        } else if (key == "layer") {
            r.layers.push_back(line.substr(key.size() + 1));
        } else if (key == "block") {
            r.blocks.push_back(line.substr(key.size() + 1));
        } else if (key == "block_entity") {
            std::string block, type;
            int count = 0;
            fields >> block >> type >> count;
            r.blockEntities[block][type] = count;
        } else if (key == "first") {
            PeerEntity e;
            int index = 0, n = 0;
            // Reads, for example, "first 0 LINE WALLS 2 0 0 10 5" as a LINE on WALLS with the
            // points (0, 0) and (10, 5). The index is read just to step over it.
            fields >> index >> e.type >> e.layer >> n;
            for (int i = 0; i < n; ++i) {
                double x = 0, y = 0;
                fields >> x >> y;
                e.points.emplace_back(x, y);
            }
            r.first.push_back(e);
        } else if (key == "first_text" && !r.first.empty()) {
            // "first_text I VALUE": the value is the rest of the line, blanks included.
            const size_t valueStart = line.find(' ', key.size() + 1);
            if (valueStart != std::string::npos) r.first.back().text = line.substr(valueStart + 1);
        }
    }
}

}  // namespace

PeerRun RunPeerScript(const std::string& script, const std::vector<std::string>& args) {
    PeerRun run;
    const std::string python = Interpreter();
    // Tests a path and does not search PATH, so HP_PYTHON needs the interpreter's path rather than
    // a bare command name.
    if (::access(python.c_str(), X_OK) != 0) {
        run.skipReason = "DXF peer: no Python interpreter at " + python + " (set HP_PYTHON)";
        return run;
    }
    std::string command = Quote(python) + " " + Quote(std::string(HP_SOURCE_DIR) + "/" + script);
    for (const std::string& a : args) command += " " + Quote(a);
    // Error output joins the normal output, so a script's traceback shows up in failure messages.
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        run.skipReason = "DXF peer: cannot run " + python;
        return run;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // Called after reading to the end of the output, so the script is never stopped by a closed or
    // full pipe.
    const int status = ::pclose(pipe);
    // A child that did not exit normally, such as one killed by a signal, has no exit code and
    // gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status == 77) {
        run.skipReason = "DXF peer: python3-ezdxf is not installed for " + python;
        return run;
    }
    // Holds for failing scripts too: a status other than 77 is a result for the caller to judge,
    // not a reason to skip.
    run.available = true;
    return run;
}

PeerReport CheckDxfWithPeer(const std::string& path, int firstCount) {
    PeerReport r;
    const PeerRun run =
        RunPeerScript("tests/dxfout/check_dxf.py", {path, std::to_string(firstCount), "--lines"});
    // Copied before the early return, so a skipped test can still give its reason.
    r.skipReason = run.skipReason;
    r.output = run.output;
    if (!run.available) return r;
    r.available = true;
    r.readable = run.status == 0;
    if (r.readable) Parse(r);
    return r;
}

}  // namespace hp::test
