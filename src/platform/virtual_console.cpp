#include "platform/virtual_console.h"

#include "platform/key_decoder.h"

namespace hp {
namespace {
// Polls without any scripted event before the program counts as waiting forever.
constexpr int kStallPolls = 100000;
}  // namespace

void VirtualConsole::Key(uint8_t ch) {
    script_.push_back(Item{true, ch, true, 0, 0, 0});
}

void VirtualConsole::Extended(uint8_t scan) {
    script_.push_back(Item{true, 0, true, 0, 0, 0});
    script_.push_back(Item{true, scan, false, 0, 0, 0});
}

void VirtualConsole::Text(const std::string& cp437) {
    for (char c : cp437) Key(static_cast<uint8_t>(c));
}

void VirtualConsole::TerminalBytes(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.Feed(bytes);
    decoder.Elapse(KeyDecoder::EscDelayMs);  // the terminal falls silent
    while (decoder.HasKeyByte()) {
        const uint8_t b = decoder.TakeKeyByte();
        if (b == 0 && decoder.HasKeyByte())
            Extended(decoder.TakeKeyByte());
        else
            Key(b);
    }
}

void VirtualConsole::Mouse(int buttons, int dx, int dy) {
    script_.push_back(Item{false, 0, true, buttons, dx, dy});
}

void VirtualConsole::Click(int button) {
    Mouse(button);
    Mouse(0);
}

const ScreenShot& VirtualConsole::LastShot() const {
    static const ScreenShot empty{};
    return shots_.empty() ? empty : shots_.back();
}

void VirtualConsole::TakeShot() {
    shots_.push_back(TheScreen().Shot());
}

void VirtualConsole::Stall() {
    if (++idlePolls_ > kStallPolls) {
        TakeShot();
        throw ScriptExhausted{};
    }
}

// Paced: a scripted event reaches the program only once it has looked for input and
// found none, as a user types after seeing the prompt, so flushing type-ahead never eats
// the script. The second byte of an extended key is there at once.
bool VirtualConsole::KeyPending() {
    if (!script_.empty() && script_.front().isKey &&
        (released_ || !paced_ || !script_.front().leadByte))
        return true;
    released_ = true;
    Stall();
    return false;
}

uint8_t VirtualConsole::PeekKeyByte() {
    if (script_.empty() || !script_.front().isKey) return 0;
    return script_.front().byte;
}

uint8_t VirtualConsole::ReadKeyByte() {
    // Mouse samples in front of a key are skipped by a direct keyboard read.
    while (!script_.empty() && !script_.front().isKey) script_.pop_front();
    if (script_.empty()) {
        TakeShot();
        throw ScriptExhausted{};
    }
    const Item item = script_.front();
    if (item.leadByte) TakeShot();
    script_.pop_front();
    idlePolls_ = 0;
    released_ = false;
    return item.byte;
}

int VirtualConsole::MouseButtons() {
    if ((released_ || !paced_) && !script_.empty() && !script_.front().isKey)
        return script_.front().buttons;
    if (script_.empty()) Stall();
    return buttons_;
}

void VirtualConsole::MouseMotion(int& dx, int& dy) {
    dx = dy = 0;
    if ((paced_ && !released_) || script_.empty() || script_.front().isKey) return;
    const Item item = script_.front();
    TakeShot();
    script_.pop_front();
    idlePolls_ = 0;
    released_ = false;
    buttons_ = item.buttons;
    dx = item.dx;
    dy = item.dy;
}

VirtualConsole& UseVirtualConsole() {
    auto backend = std::make_unique<VirtualConsole>();
    VirtualConsole& ref = *backend;
    SetBackend(std::move(backend));
    return ref;
}

}  // namespace hp
