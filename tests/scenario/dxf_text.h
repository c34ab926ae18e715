#pragma once
// DXF text for the scenarios of the import, built group by group.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace hp::test {

// DXF text, one group after the other.
class Dxf {
  public:
    Dxf& G(int code, const std::string& value) {
        text_ += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    Dxf& R(int code, double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.6f", v);
        return G(code, buffer);
    }
    Dxf& Section(const std::string& name) { return G(0, "SECTION").G(2, name); }
    Dxf& EndSec() { return G(0, "ENDSEC"); }
    // A TABLES section with one LAYER table: name and line type of each layer.
    Dxf& Layers(const std::vector<std::pair<std::string, std::string>>& layers) {
        Section("TABLES").G(0, "TABLE").G(2, "LTYPE").G(0, "LTYPE").G(2, "DASHED").G(0, "ENDTAB");
        G(0, "TABLE").G(2, "LAYER").G(70, std::to_string(layers.size()));
        for (const auto& [name, type] : layers)
            G(0, "LAYER").G(2, name).G(70, "0").G(62, "7").G(6, type);
        return G(0, "ENDTAB").EndSec();
    }
    Dxf& Line(const std::string& layer, double x1, double y1, double x2, double y2) {
        return G(0, "LINE").G(8, layer).R(10, x1).R(20, y1).R(11, x2).R(21, y2);
    }
    Dxf& Text(const std::string& layer, double x, double y, double h, const std::string& t) {
        return G(0, "TEXT").G(8, layer).R(10, x).R(20, y).R(40, h).G(1, t);
    }
    Dxf& Insert(const std::string& layer, const std::string& block, double x, double y,
                double sx = 1, double sy = 1) {
        G(0, "INSERT").G(8, layer).G(2, block).R(10, x).R(20, y);
        return R(41, sx).R(42, sy);
    }
    std::string End() { return text_ + "0\nEOF\n"; }

  private:
    std::string text_;
};

}  // namespace hp::test
