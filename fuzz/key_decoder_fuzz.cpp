// The terminal key decoder on arbitrary input bytes: fed in pieces with time passing in
// between, it never holds more keystroke bytes than its bound, and every byte it queues is
// a whole keystroke.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    hp::KeyDecoder decoder;
    if (data[0] & 1) decoder.SetEncoding(hp::KeyDecoder::Encoding::Latin1);
    // Byte 0xFF splits the input into pieces; the byte after it is the silence in ms.
    size_t i = 1;
    while (i < size) {
        size_t end = i;
        while (end < size && data[end] != 0xFF) ++end;
        decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + i), end - i));
        if (end + 1 < size) decoder.Elapse(data[end + 1]);
        i = end + 2;
        int dx = 0, dy = 0;
        decoder.TakeMotion(dx, dy);
        (void)decoder.Buttons();
        (void)decoder.MsUntilTimeout();
    }
    decoder.Elapse(hp::KeyDecoder::EscDelayMs * 2);
    size_t queued = 0;
    while (decoder.HasKeyByte()) {
        const uint8_t b = decoder.TakeKeyByte();
        // An extended key is a zero followed by its scan code.
        if (b == 0 && !decoder.HasKeyByte()) std::abort();
        if (b == 0) decoder.TakeKeyByte();
        if (++queued > hp::KeyDecoder::MaxQueuedBytes) std::abort();
    }
    return 0;
}
