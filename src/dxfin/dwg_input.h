#pragma once
// DWG drawings for the import. A file that begins with a DWG version tag ("AC10" and two
// digits), or that is named *.DWG, goes through the DWG converter: a JavaScript program of
// ours (tools/dwg/dwg2dxf.js) that runs LibreDWG under Node.js as a child process and
// writes a temporary ASCII DXF file, which the import then reads under the DWG file's
// name, so that the drawing and the macro folder are named after it.
#include <cstddef>
#include <string>
#include <string_view>

#include "dxf/tag_reader.h"
#include "dxfin/meta_items.h"

namespace hp {

// The first bytes of a file hold a DWG version tag.
bool HasDwgTag(std::string_view firstBytes);
// The file (CP437 path) is to be read as DWG: it begins with the tag or is named *.DWG.
bool IsDwgFile(std::string_view path);

// Where the converter is: HP_DWG_CONVERTER and HP_DWG_MODULES (its node_modules folder)
// when set, else the places fixed when the program was configured.
std::string DwgConverterScript();
std::string DwgModulesFolder();

// The message for a missing Node.js or converter package (CP437).
std::string DwgNotInstalledText();

// The DXF file converted from a DWG file: a temporary of the import, removed when this goes.
class ConvertedDwg {
  public:
    ConvertedDwg() = default;
    ~ConvertedDwg();
    ConvertedDwg(const ConvertedDwg&) = delete;
    ConvertedDwg& operator=(const ConvertedDwg&) = delete;

    // Converts the DWG file at path (CP437). "" when it worked, else the failure's line
    // ("DWG-Datei nicht lesbar: ...", CP437). partial: the converter's note that the
    // drawing was read only in part ("" when it was read whole).
    std::string Convert(std::string_view dwgPath, std::string& partial);
    const std::string& DxfHostPath() const { return file_.hostPath; }

  private:
    TemporaryFile file_;
};

// The converter's DXF file, whose lines all end with CR LF. A lone LF or a byte 26 there is
// a byte of a damaged text (LibreDWG copies such texts unchecked): it becomes a blank, so
// that it neither ends the line, shifting every group after it, nor the file.
class ConvertedDxfSource final : public ByteSource {
  public:
    explicit ConvertedDxfSource(ByteSource& file) : file_(file) {}
    int Read(char* buffer, size_t n, size_t* got) override;

  private:
    ByteSource& file_;
    bool afterCr_ = false;
};

}  // namespace hp
