#pragma once
// The DXF peer of the tests: an exported file is read by ezdxf (tests/dxfout/check_dxf.py,
// run with the interpreter named by HP_PYTHON, default /usr/bin/python3), audited, and
// described for assertions. Without ezdxf the report says so and tests skip (or fail when
// peers are required).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace hp::test {

struct PeerEntity {
    std::string type;
    std::string layer;
    std::vector<std::pair<double, double>> points;
    std::string text;  // a TEXT's value in UTF-8 (control characters and "\\" as \xNN)
};

struct PeerReport {
    bool available = false;  // ezdxf could be run
    std::string skipReason;
    bool readable = false;  // ezdxf read the file
    std::string output;     // everything the script printed (for failure messages)
    int auditErrors = -1;
    int auditFixes = -1;
    std::vector<std::string> auditMessages;
    std::map<std::string, int> entities;  // modelspace entity counts by type
    std::vector<std::string> layers;
    std::vector<std::string> blocks;  // without the layout blocks
    std::map<std::string, std::map<std::string, int>> blockEntities;
    std::vector<PeerEntity> first;  // the first modelspace entities
    // Every TEXT as a reader shows it (UTF-8, the escapes and %% codes decoded): the owner
    // ("*" for the modelspace, else the block name) and the text.
    std::vector<std::pair<std::string, std::string>> texts;
};

// Reads the DXF file at path (a host path) with the peer; firstCount entities are
// described in `first`.
PeerReport CheckDxfWithPeer(const std::string& path, int firstCount = 10);

// Runs a script of the peer (a path below the source tree) with the interpreter of
// HP_PYTHON: what it printed, and its exit status; available is false (with the
// reason) when the interpreter is missing or the script exits with 77 (no ezdxf).
struct PeerRun {
    bool available = false;
    std::string skipReason;
    int status = -1;
    std::string output;
};
PeerRun RunPeerScript(const std::string& script, const std::vector<std::string>& args);

}  // namespace hp::test

// Skips the current test when the peer cannot run.
#define HP_SKIP_WITHOUT_DXF_PEER(report) \
    if (!(report).available) HP_SKIP_MISSING_PEER((report).skipReason)
