/*
 * Works out the base unit for an imported DXF drawing and derives the coordinate scale, standard
 * text height and display scale from it. AskBaseUnit drives this: it takes the extent from
 * DrawingMin and DrawingMax, which must be set by then, gets a proposal from ProposeBaseUnit, puts
 * it to ImportQuestions and hands the answer to ApplyBaseUnit. MillimetresPerDxfUnit stands apart
 * as a plain lookup by unit code.
 */
#include "dxfin/base_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "drawing/real6.h"
#include "drawing/records.h"
#include "dxfin/block_expansion.h"
#include "dxfin/import_job.h"
#include "dxfin/item_queue.h"
#include "dxfin/section_parser.h"

namespace hp {
namespace {

double ClampReal(double v, double lo, double hi) {
    return std::min(std::max(v, lo), hi);
}

}  // namespace

double MillimetresPerDxfUnit(int code) {
    // The survey units are those of the US survey foot, 1200/3937 m.
    constexpr double SurveyFoot = 1200.0 / 3937.0 * 1000.0;
    switch (code) {
        case 1:
            return 25.4;
        case 2:
            return 304.8;
        case 3:
            return 1609344.0;
        case 5:
            return 10.0;
        case 6:
            return 1000.0;
        case 7:
            return 1e6;
        case 8:
            return 2.54e-5;
        case 9:
            return 0.0254;
        case 10:
            return 914.4;
        case 11:
            return 1e-7;
        case 12:
            return 1e-6;
        case 13:
            return 1e-3;
        case 14:
            return 100.0;
        case 15:
            return 1e4;
        case 16:
            return 1e5;
        case 17:
            return 1e12;
        case 18:
            return 1.495978707e14;
        case 19:
            return 9.4607304725808e18;
        case 20:
            return 3.0856776e19;
        case 21:
            return SurveyFoot;
        case 22:
            return SurveyFoot / 12.0;
        case 23:
            return SurveyFoot * 3.0;
        case 24:
            return SurveyFoot * 5280.0;
        // Code 4, millimetres, lands here too, along with 0 (no unit) and unknown codes.
        default:
            return 1.0;
    }
}

// Counts sign place, digits and point once trailing zeros are gone: 25.4 gives 5, 10 gives 3.
// Rounding to 15 digits hides the noise of a division.
int SignificantLength(double x) {
    // The mantissa of "%.14E" with its sign place: " 2.54000000000000" or "-1.0...".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14E", std::fabs(x));
    std::string text = std::string(x < 0 ? "-" : " ") + buffer;
    const size_t e = text.find('E');
    if (e != std::string::npos) text.resize(e);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return static_cast<int>(text.size());
}

BaseUnitProposal ProposeBaseUnit(double dx, double dy) {
    BaseUnitProposal p;
    const double m = dy > dx ? dy : dx;
    if (!(m > 0) || !std::isfinite(m)) return p;  // no extent: unit 1, factor 1
    double low = std::fabs(m / 10000);

    // The shorter number is taken as the intended one: 25.4 is longer than 25.4 / 2.54 = 10, so
    // inches; 200 is shorter than 78.74..., so metric.
    p.inch = SignificantLength(m) > SignificantLength(m / 2.54);
    double unit = std::pow(10.0, std::trunc(std::log10(low)) - 1);
    unit *= p.inch ? 0.254 : 0.1;
    // An extent so small that its start value underflows to 0 could never be doubled up to
    // it: as no extent.
    if (!(unit > 0)) return p;
    // Alternate steps of 2 and 2.5 keep the unit round. For an extent of 200, low is 0.02 and unit
    // runs 0.001, 0.002, 0.005, 0.01, 0.025, 0.05, stopping once it reaches 2 * low.
    for (int k = 0; 2 * low > unit; ++k) unit *= (k % 2 == 1) ? 2.5 : 2.0;

    double factor = 1.0;
    if (unit >= 1) {
        // Brings unit into 0.001 to 1000 while unit * factor stays the same: 62500 becomes 625
        // with factor 100. low moves along, so it remains comparable with unit.
        while (unit > 1000) {
            factor *= 10;
            low *= 0.1;
            unit *= 0.1;
        }
    } else {
        while (unit < 0.001) {
            factor *= 0.1;
            low *= 10;
            unit *= 10;
        }
    }
    p.unit = unit;
    p.factor = factor;
    p.low = ClampReal(low, 0.001, 1000);
    p.high = ClampReal(250 * unit, 0.001, 1000);
    return p;
}

ScreenArea GraphicsScreenArea(const InstallInfo& info) {
    ScreenArea a;
    switch (static_cast<int8_t>(info.U8(InstallInfo::GraphicsDriver))) {
        // The cast makes bytes from 128 up negative, so they reach the default and keep
        // ScreenArea's initial size.
        case 0:
        case 4:
            a = {568, 168};
            break;
        case 1:
            a = {648, 292};
            break;
        case 2:
            if (info.U16(InstallInfo::CustomScreenWidth) == 0) {
                switch (info.U16(InstallInfo::GraphicsMode)) {
                    case 480:
                    case 481:
                        a.height = 424;
                        break;
                    case 528:
                        a.height = 472;
                        break;
                    case 200:
                        a.height = 168;
                        break;
                    case 800:
                        a = {728, 544};
                        break;
                    default:
                        break;
                }
            } else {
                // A custom screen of 720 by 348 gives 648 by 292, or 316 high with the extra rows.
                a.width = info.U16(InstallInfo::CustomScreenWidth) - 72;
                a.height = info.U16(InstallInfo::CustomScreenHeight) - 56;
                if (info.U8(InstallInfo::ExtraRowsFlag) != 0) a.height += 24;
            }
            break;
        case 3:
            a = {568, 344};
            break;
        case 5:
            a = {900, 700};
            break;
        case 6:
            a = {568, 424};
            break;
        default:
            break;
    }
    double aspect = DecodeReal6(info.At(InstallInfo::PixelAspect));
    // Written as a negation so that NaN is caught as well as zero and negatives, before the
    // division.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    a.height = RoundToInt(a.height / aspect);
    return a;
}

uint8_t StandardTextHeightFor(double dx, double dy, double coordinateScale) {
    int16_t h = RoundToInt(std::sqrt(0.002 * Hypot(dx, dy)) * coordinateScale);
    int v = 2 * static_cast<int>(h);
    // The result is even, and the upper limit of 250 fits the byte.
    return static_cast<uint8_t>(std::clamp(v, 6, 250));
}

uint16_t DisplayScaleFor(double dx, double dy, double coordinateScale, ScreenArea area) {
    // At least 1, so a flat or empty extent cannot divide by zero below.
    const double dxs = std::max(dx * coordinateScale, 1.0);
    const double dys = std::max(dy * coordinateScale, 1.0);
    // The smaller ratio wins, so that both directions fit the area.
    int16_t s = RoundToInt(std::min(area.height * 380.0 / dys, area.width * 380.0 / dxs));
    ClampInt(s, 10, 8000);
    return static_cast<uint16_t>(s);
}

void ApplyBaseUnit(double unit, double factor) {
    const double dx = DrawingMax().x - DrawingMin().x;
    const double dy = DrawingMax().y - DrawingMin().y;
    // The scale needs the product, since unit alone was shifted by powers of ten; 0.05 with factor
    // 1 gives 20.
    const double scale = 1 / (unit * factor);
    CoordinateScale() = scale;
    DrawingHeader header = HeaderTemplate();
    header.SetStandardTextHeight(StandardTextHeightFor(dx, dy, scale));
    header.SetDisplayScale(DisplayScaleFor(dx, dy, scale, GraphicsScreenArea(TheInstallInfo())));
    header.SetUnitLength(unit);
}

void AskBaseUnit(ImportQuestions& ask) {
    const double dx = DrawingMax().x - DrawingMin().x;
    const double dy = DrawingMax().y - DrawingMin().y;
    const BaseUnitProposal p = ProposeBaseUnit(dx, dy);
    // The answer replaces only the unit; the factor remains the proposal's, so the answer is read
    // in the same shifted range.
    ApplyBaseUnit(ask.AskBaseUnit(p), p.factor);
    if (!DxfImport().explodeSimpleInserts) NormaliseMacroOrigins() = ask.AskNormaliseMacroOrigins();
}

}  // namespace hp
