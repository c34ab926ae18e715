#pragma once
// Fields of on-disk records kept as byte arrays: little-endian 16-bit values and
// length-prefixed texts (a length byte, then up to capacity characters). A length byte
// above the capacity counts as the capacity: it is never trusted beyond the field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hp {

inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(GetU16(p));
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) {
    PutU16(p, static_cast<uint16_t>(v));
}

inline std::string GetPascalString(const uint8_t* field, size_t capacity) {
    const size_t length = std::min<size_t>(field[0], capacity);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}
// Stores at most capacity characters; the rest of the field is zeroed.
inline void SetPascalString(uint8_t* field, size_t capacity, std::string_view text) {
    const size_t length = std::min(text.size(), capacity);
    field[0] = static_cast<uint8_t>(length);
    if (length > 0) std::memcpy(field + 1, text.data(), length);
    std::memset(field + 1 + length, 0, capacity - length);
}

}  // namespace hp
