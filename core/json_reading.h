#pragma once

// Pieces of the readers that take JSON text as bytes, in place.

#include <cstdint>
#include <cstring>

namespace qd {

// The first byte from `p` on that ends a run of plain text inside a JSON
// string: a quote, a backslash or a control character (below 0x20); `end`
// when there is none. Eight bytes at a time, as long texts make up most of
// a project file.
inline const char* jsonPlainTextEnd(const char* p, const char* end)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        // A high bit set in each byte below 0x20, and in each byte at 0 after
        // the exclusive or with a quote or a backslash (exact for "any").
        const std::uint64_t quote = v ^ (kOnes * '"');
        const std::uint64_t backslash = v ^ (kOnes * '\\');
        const std::uint64_t stops =
            ((v - kOnes * 0x20) & ~v) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
        if (stops & kHighs)
            break;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
        ++p;
    return p;
}

// Writes `u` (not a surrogate, at most U+10FFFF) at `out` in one to four
// bytes; returns the byte after them.
inline char* writeUtf8(char* out, char32_t u)
{
    if (u < 0x80) {
        *out++ = char(u);
    } else if (u < 0x800) {
        *out++ = char(0xC0 | (u >> 6));
        *out++ = char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        *out++ = char(0xE0 | (u >> 12));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
        *out++ = char(0x80 | (u & 0x3F));
    } else {
        *out++ = char(0xF0 | (u >> 18));
        *out++ = char(0x80 | ((u >> 12) & 0x3F));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
        *out++ = char(0x80 | (u & 0x3F));
    }
    return out;
}

} // namespace qd
