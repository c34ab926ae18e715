#pragma once
// Windows and the screen: framed windows composed in a private image, shown over the
// screen and hidden again; direct writing to screen cells; colour and cursor stacks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"  // UpperCaseText
#include "platform/screen.h"

namespace hp {

inline constexpr int WindowDone = 0;
inline constexpr int WindowRefused = 255;

struct TextWindow {
    std::vector<Cell> image;  // empty: no image
    std::vector<Cell> saved;  // empty: nothing saved
    uint8_t x = 0, y = 0, width = 0, height = 0;
    uint16_t size = 0;  // bytes of each buffer: (width + 1) * (height + 1) * 2
    bool shown = false;
    uint8_t itemCount = 0;  // menu windows only
    uint8_t itemAttr = 0;
    uint8_t barAttr = 0;
};

int InitWindow(TextWindow& win, int x, int y, int width, int height, uint8_t attr);
int ShowWindow(TextWindow& win);
void RedrawWindow(const TextWindow& win);
int HideWindow(TextWindow& win);
void FreeWindow(TextWindow& win);
void PutWindowText(TextWindow& win, int x, int y, uint8_t attr, std::string_view text);
void DrawWindowFrame(TextWindow& win, uint8_t attr, int style);

void PutScreenText(int x, int y, uint8_t attr, std::string_view text);
void PaintScreenAttr(int x, int y, uint8_t attr, int count);

uint8_t MakeAttr(int fg, int bg);
void SetTextColours(int fg, int bg, int inputFg, int inputBg);
// The line-input colours that SetTextColours sets.
struct InputColours {
    int fg = 15, bg = 0;
};
InputColours& CurrentInputColours();
// The colour and cursor stacks hold 16 entries each. A push onto a full stack or a pop
// from an empty one is a fault of the program: it throws std::logic_error. Dialogs use
// the scoped guards below, which keep pushes and pops balanced.
inline constexpr int SaveStackDepth = 16;
void PushColours();
void PopColours();
void PushCursor();
void PopCursor();
void SetCursorShape(uint16_t shape);
uint16_t GetCursorShape();

// Scoped saves of what a dialog changes: each puts back at the end of its scope what it
// found at its start, however the scope is left.
class ColoursGuard {  // the text attribute and the input colours (the colour stack)
  public:
    ColoursGuard() { PushColours(); }
    ~ColoursGuard() { PopColours(); }
    ColoursGuard(const ColoursGuard&) = delete;
    ColoursGuard& operator=(const ColoursGuard&) = delete;
};
class CursorGuard {  // the text window and the cursor in it (the cursor stack)
  public:
    CursorGuard() { PushCursor(); }
    ~CursorGuard() { PopCursor(); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};
class TextAttrGuard {  // the text attribute alone
  public:
    TextAttrGuard();
    ~TextAttrGuard();
    TextAttrGuard(const TextAttrGuard&) = delete;
    TextAttrGuard& operator=(const TextAttrGuard&) = delete;

  private:
    uint8_t saved_;
};
class CursorShapeGuard {  // the cursor's shape (and so whether it shows)
  public:
    CursorShapeGuard() : saved_(GetCursorShape()) {}
    ~CursorShapeGuard() { SetCursorShape(saved_); }
    CursorShapeGuard(const CursorShapeGuard&) = delete;
    CursorShapeGuard& operator=(const CursorShapeGuard&) = delete;

  private:
    uint16_t saved_;
};
// Shows a window for the scope (ShowWindow); at its end the window is hidden again when
// it was shown, and freed unless asked to keep its image (a menu run again).
class WindowShown {
  public:
    enum class Image { Free, Keep };
    explicit WindowShown(TextWindow& win, Image image = Image::Free);
    ~WindowShown();
    WindowShown(const WindowShown&) = delete;
    WindowShown& operator=(const WindowShown&) = delete;
    int Status() const { return status_; }  // of ShowWindow
    bool Shown() const { return status_ == WindowDone; }

  private:
    TextWindow& win_;
    Image image_;
    int status_;
};
// The cursor shape found at start-up (InitScreen), used to make the cursor visible.
uint16_t StartCursorShape();

std::string CentreText(std::string_view text, int width);
std::string RepeatChar(char ch, int count);
void Beep();

// Frame characters (CP437) of style 1 (single) and 2 (double): top-left, top-right,
// bottom-left, bottom-right, vertical, horizontal.
struct FrameChars {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
};
FrameChars FrameStyle(int style);

// Display flags, set once at start-up by DetectDisplay.
struct DisplayFlags {
    bool colourMemory = true;
    bool colourDisplay = true;
};
DisplayFlags& Display();
bool ColourDisplay();
// Start-up of the text user interface: display detection, cursor shape remembered and
// hidden; the exit handler restores the shape and the start-up text attribute.
void InitScreen();
void RestoreScreenAtExit();

// The colour scheme: one attribute per slot, replaced by its monochrome value when the
// display is monochrome (AdaptColourScheme).
struct ColourScheme {
    uint8_t formatMenuAttr = 0x35;
    uint8_t helpHintAttr = 0x31;
    uint8_t formatMenuBarAttr = 0x5E;
    uint8_t formatMenuTitleAttr = 0x3E;
    uint8_t mainMenuAttr = 0x02;
    uint8_t mainMenuTitleAttr = 0x0E;
    uint8_t mainMenuLabelAttr = 0x0E;
    uint8_t libraryPathAttr = 0x07;
    uint8_t mainMenuBarAttr = 0x70;
    uint8_t startFrameAttr = 0x07;
    uint8_t drawingPathAttr = 0x0C;
    uint8_t bannerAttr = 0x0A;
    uint8_t selectorAttr = 0x75;
    uint8_t selectorTitleAttr = 0x70;
    uint8_t listAttr = 0x35;
    uint8_t listDirAttr = 0x31;
    uint8_t listFileAttr = 0x35;
    uint8_t listBarAttr = 0x5E;
    uint8_t listTitleAttr = 0x3E;
};
ColourScheme& Colours();
ColourScheme MonochromeColourScheme();
void AdaptColourScheme();  // monochrome values when !ColourDisplay()

// Tests: back to the start state (colour display, default scheme, empty stacks).
void ResetWindowState();

}  // namespace hp
