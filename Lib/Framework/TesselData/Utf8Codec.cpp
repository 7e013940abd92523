/*
 * Converts between UTF-8 bytes and wchar_t characters, replacing malformed input with kReplacement
 * instead of failing. decodeOne handles one sequence in full. decodeInto and firstInvalid add fast
 * paths that test 8 or 32 bytes at once for ASCII, plus a shortcut for well-formed two-byte
 * sequences, and fall back to decodeOne otherwise. encodeInto writes one character as 1 to 4
 * bytes. encode and decode grow the output string to the worst case, then shrink it to what was
 * written.
 */
#include "Utf8Codec.h"

#include <cstdint>
#include <cstring>

namespace
{
const std::uint64_t kHighBits = 0x8080808080808080ULL;

// memcpy reads 8 bytes at any alignment without breaking aliasing rules.
std::uint64_t word(const char* p)
{
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// How many of the 8 bytes at `p` are ASCII before the first that is not (8 when all are).
std::size_t asciiPrefix(const char* p)
{
    const std::uint64_t high = word(p) & kHighBits;
    // On a little-endian machine the lowest set high bit belongs to the first non-ASCII byte: 'a',
    // 'b', 0xC3 make bit 23 the lowest, and 23 / 8 = 2.
    return high == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
}

// Whether the 32 bytes at `p` are all ASCII.
bool asciiBlock(const char* p)
{
    return ((word(p) | word(p + 8) | word(p + 16) | word(p + 24)) & kHighBits) == 0;
}

// A well-formed two-byte sequence at `p` (the common non-ASCII case): its length, 0 otherwise.
std::size_t twoByte(const char* p, const char* end, wchar_t& out)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    // Leads 0xC0 and 0xC1 would only give overlong forms, so the range starts at 0xC2.
    if (lead < 0xC2 || lead > 0xDF || end - p < 2 || (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80)
        return 0;
    out = static_cast<wchar_t>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F));
    return 2;
}
}

std::size_t Utf8Codec::decodeOne(const char* p, const char* end, wchar_t& out)
{
    // With a null end the input is NUL-terminated; a return of 0 means nothing was left to decode.
    if (end != nullptr ? p >= end : *p == '\0')
        return 0;
    const auto lead = static_cast<unsigned char>(*p);
    if (lead < 0x80)
    {
        out = static_cast<wchar_t>(lead);
        return 1;
    }
    std::size_t count = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        count = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        count = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        count = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        // A stray continuation byte or an invalid lead costs one byte and yields one replacement.
        out = kReplacement;
        return 1;
    }
    for (std::size_t i = 1; i <= count; ++i)
    {
        // A NUL or any other non-continuation byte stops the sequence, so a terminated
        // string is never read past its end.
        if (end != nullptr && p + i >= end)
        {
            out = kReplacement;
            return i;
        }
        const auto next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80)
        {
            // The offending byte is not consumed: only i bytes are used, so decoding resumes at it
            // as a new lead.
            out = kReplacement;
            return i;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, values past U+10FFFF (lead 0xF4 can reach 0x13FFFF) and surrogates become
    // the replacement but still consume the whole sequence: E0 80 80 gives 0, below the 0x800
    // minimum.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        out = kReplacement;
    else
        out = static_cast<wchar_t>(value);
    return count + 1;
}

void Utf8Codec::decode(const char* data, std::size_t size, std::wstring& out)
{
    const std::size_t old = out.size();
    // There are never more characters than bytes, so size extra characters are enough; the second
    // resize trims to what was written.
    out.resize(old + size);
    out.resize(old + decodeInto(data, size, &out[old]));
}

std::size_t Utf8Codec::decodeInto(const char* data, std::size_t size, wchar_t* out)
{
    const char* const end = data + size;
    const char* p = data;
    wchar_t* written = out;
    while (p < end)
    {
        // ASCII, the common case: 8 bytes at a time while 8 are left, then byte by byte. All 8 are
        // widened, as there is room for them (never more characters than bytes); those after the
        // first non-ASCII byte are written over.
        if (end - p >= 8)
        {
            for (int i = 0; i < 8; ++i)
                written[i] = static_cast<wchar_t>(static_cast<unsigned char>(p[i]));
            const std::size_t ascii = asciiPrefix(p);
            p += ascii;
            written += ascii;
            if (ascii == 8)
                continue;
        }
        else
        {
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                *written++ = static_cast<wchar_t>(*p++);
            if (p == end)
                break;
        }
        const std::size_t two = twoByte(p, end, *written);
        // Whatever twoByte rejects goes through decodeOne, which also consumes malformed bytes.
        p += two != 0 ? two : decodeOne(p, end, *written);
        ++written;
    }
    return static_cast<std::size_t>(written - out);
}

void Utf8Codec::encodeOne(wchar_t c, std::string& out)
{
    char bytes[4];
    out.append(bytes, encodeInto(c, bytes));
}

std::size_t Utf8Codec::encodeInto(wchar_t c, char* out)
{
    auto value = static_cast<std::uint32_t>(c);
    // Values past U+10FFFF and surrogates, including negative wchar_t values that become large
    // after the cast, are encoded as the replacement.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = kReplacement;
    if (value < 0x80)
    {
        out[0] = static_cast<char>(value);
        return 1;
    }
    if (value < 0x800)
    {
        // Example: U+00E9 gives 0xC3 0xA9.
        out[0] = static_cast<char>(0xC0 | (value >> 6));
        out[1] = static_cast<char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (value >> 12));
        out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (value >> 18));
    out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (value & 0x3F));
    return 4;
}

void Utf8Codec::encode(const wchar_t* data, std::size_t size, std::string& out)
{
    const std::size_t old = out.size();
    // Each character takes at most 4 bytes; the string is trimmed afterwards.
    out.resize(old + 4 * size);
    char* const begin = &out[0];
    char* p = begin + old;
    for (std::size_t i = 0; i < size; ++i)
        p += encodeInto(data[i], p);
    out.resize(static_cast<std::size_t>(p - begin));
}

std::size_t Utf8Codec::firstInvalid(const char* data, std::size_t size)
{
    const char* const end = data + size;
    const char* p = data;
    while (p < end)
    {
        // 32 ASCII bytes are skipped at once; otherwise 8 are tested, then single bytes in the
        // last 7.
        if (end - p >= 32 && asciiBlock(p))
        {
            p += 32;
            continue;
        }
        if (end - p >= 8)
        {
            const std::size_t ascii = asciiPrefix(p);
            p += ascii;
            if (ascii == 8)
                continue;
        }
        else if (static_cast<unsigned char>(*p) < 0x80)
        {
            ++p;
            continue;
        }
        wchar_t c = 0;
        if (const std::size_t two = twoByte(p, end, c))
        {
            p += two;
            continue;
        }
        const std::size_t used = decodeOne(p, end, c);
        // U+FFFD itself is valid when it is written out in full.
        if (c == kReplacement &&
            !(used == 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBF &&
              static_cast<unsigned char>(p[2]) == 0xBD))
            return static_cast<std::size_t>(p - data);
        p += used;
    }
    // Returning size means the whole input is valid, empty input included.
    return size;
}
