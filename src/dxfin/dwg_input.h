#pragma once
// DWG drawings for the import. A file that begins with a DWG version tag ("AC10" and two
// digits), or that is named *.DWG, goes through the DWG converter: a JavaScript program of
// ours (tools/dwg/dwg2dxf.js) that runs LibreDWG under Node.js as a child process and
// writes a temporary ASCII DXF file, which is then imported under the DWG file's name, so
// that the drawing and the macro folder are named after it. Any other file is imported as
// DXF, as before.
#include <functional>
#include <string>
#include <string_view>

namespace hp {

// The first bytes of a file hold a DWG version tag.
bool HasDwgTag(std::string_view firstBytes);

// The import of the file at path (CP437), DXF or DWG. warn shows a line that does not stop
// the import (a DWG file that was read only in part). A converter failure is reported as
// the import's line error ("DWG-Datei nicht lesbar: ...").
void ImportDrawingFile(std::string_view path, const std::function<void(std::string_view)>& warn);

// Where the converter is: HP_DWG_CONVERTER and HP_DWG_MODULES (its node_modules folder)
// when set, else the places fixed when the program was configured.
std::string DwgConverterScript();
std::string DwgModulesFolder();

// The message for a missing Node.js or converter package (CP437).
std::string DwgNotInstalledText();

}  // namespace hp
