/*
 * Formats printf-style text into wide strings, builds small wide strings with few allocations and
 * parses decimal ints. formatWith walks the format once. It copies literal runs, decoding them
 * from UTF-8 when the format is narrow, and parses each directive into a Directive. Each
 * directive's argument comes from a copy of the va_list. Numbers go through snprintf; strings and
 * characters are padded here. wideSprintf, wideVsprintf and narrowVsprintf are its entry points,
 * all returning ACE_WString. withNumber joins a prefix and a decimal number, and toInt saturates
 * at the int range instead of overflowing.
 */
#include "StringUtilities.h"

#include "Utf8Codec.h"
#include "WideString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <sys/types.h>

namespace
{
// Size modifier read from the directive; it chooses the type passed to va_arg and the modifier
// text handed back to snprintf.
enum class Length
{
    eNONE,
    eHH,
    eH,
    eL,
    eLL,
    eJ,
    eZ,
    eT,
    eBIG_L
};

// One conversion directive, as read from the format.
struct Directive
{
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::eNONE;
    bool wideModifier = false;   // "l" or "w" on s/c
    bool narrowModifier = false; // "h" on s/c
};

// Formats a single numeric conversion with the C library; never truncates.
template <typename T>
void appendNumber(std::wstring& out, const Directive& directive, const char* lengthText, char conversion, T value)
{
    // The format is rebuilt from the parsed parts: flags "0", width 8, precision 2 and length "l"
    // with 'd' give "%08.2ld".
    std::string format = "%" + directive.flags;
    if (directive.width >= 0)
        format += std::to_string(directive.width);
    if (directive.precision >= 0)
        format += "." + std::to_string(directive.precision);
    format += lengthText;
    format += conversion;
    // A first call with no buffer measures the output, so the second call can hold all of it; a
    // negative result or empty output adds nothing.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed <= 0)
        return;
    std::string buffer(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    buffer.resize(static_cast<std::size_t>(needed));
    // snprintf writes narrow bytes; each byte is widened into one character.
    for (char c : buffer)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
}

// Pads `text` to the directive's width (in characters); "-" pads on the right.
void appendPadded(std::wstring& out, const Directive& directive, const std::wstring& text)
{
    // Width counts wide characters: "ab" with width 5 gets three spaces before it, or after it
    // with "-". A '0' flag has no effect here.
    const std::size_t width = directive.width > 0 ? static_cast<std::size_t>(directive.width) : 0;
    const std::size_t padding = text.size() < width ? width - text.size() : 0;
    const bool left = directive.flags.find('-') != std::string::npos;
    if (!left)
        out.append(padding, L' ');
    out += text;
    if (left)
        out.append(padding, L' ');
}

std::wstring wideArgument(const wchar_t* text, int precision)
{
    // A null pointer prints "(null)" only when the precision leaves room for all six characters,
    // and nothing otherwise.
    if (text == nullptr)
        return precision < 0 || precision >= 6 ? L"(null)" : L"";
    std::wstring result;
    // Precision counts characters; the loop also stops at the terminator.
    for (std::size_t i = 0; (precision < 0 || i < static_cast<std::size_t>(precision)) && text[i] != L'\0'; ++i)
        result.push_back(text[i]);
    return result;
}

std::wstring narrowArgument(const char* text, int precision)
{
    if (text == nullptr)
        return precision < 0 || precision >= 6 ? L"(null)" : L"";
    std::wstring result;
    const char* p = text;
    wchar_t c = 0;
    // The narrow argument is decoded as UTF-8 one character at a time, so the precision counts
    // decoded characters, not bytes; decodeOne with no end stops at the NUL.
    while (precision < 0 || result.size() < static_cast<std::size_t>(precision))
    {
        const std::size_t used = Utf8Codec::decodeOne(p, nullptr, c);
        if (used == 0)
            break;
        result.push_back(c);
        p += used;
    }
    return result;
}

void appendLiteral(std::wstring& out, const wchar_t* begin, const wchar_t* end)
{
    out.append(begin, end);
}

void appendLiteral(std::wstring& out, const char* begin, const char* end)
{
    // A narrow format's literal text is decoded as UTF-8.
    Utf8Codec::decode(begin, static_cast<std::size_t>(end - begin), out);
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The shared formatter. `Char` is the format's own width: "%s" takes a string of that width and
// "%S" one of the other width; "%ls"/"%ws" are always wide and "%hs" always narrow.
template <typename Char>
std::wstring formatWith(const Char* format, va_list args)
{
    std::wstring out;
    // A null format yields an empty string.
    if (format == nullptr)
        return out;
    constexpr bool wideFormat = sizeof(Char) == sizeof(wchar_t);
    va_list ap;
    // Arguments are read from this copy, which is ended below, so the va_list passed in is not
    // advanced.
    va_copy(ap, args);
    const Char* p = format;
    while (*p != 0)
    {
        const Char* literal = p;
        while (*p != 0 && *p != '%')
            ++p;
        appendLiteral(out, literal, p);
        if (*p == 0)
            break;
        const Char* specStart = p;
        ++p; // '%'
        Directive directive;
        // Each flag is kept once, in the order it was first seen.
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '\'')
        {
            if (directive.flags.find(static_cast<char>(*p)) == std::string::npos)
                directive.flags.push_back(static_cast<char>(*p));
            ++p;
        }
        if (*p == '*')
        {
            // A '*' width comes from the arguments; a negative one means left alignment, as in
            // printf: -5 becomes width 5 with the '-' flag.
            directive.width = va_arg(ap, int);
            if (directive.width < 0)
            {
                directive.flags.push_back('-');
                directive.width = -directive.width;
            }
            ++p;
        }
        else
        {
            while (isDigit(static_cast<wchar_t>(*p)))
            {
                directive.width = (directive.width < 0 ? 0 : directive.width) * 10 + static_cast<int>(*p - '0');
                // Widths and precisions are capped at 100000, so accumulating the digits cannot
                // overflow int.
                if (directive.width > 100000)
                    directive.width = 100000;
                ++p;
            }
        }
        if (*p == '.')
        {
            ++p;
            // A bare "." means precision 0; a negative '*' precision stays negative and is then
            // treated as absent.
            directive.precision = 0;
            if (*p == '*')
            {
                directive.precision = va_arg(ap, int);
                ++p;
            }
            else
            {
                while (isDigit(static_cast<wchar_t>(*p)))
                {
                    directive.precision = directive.precision * 10 + static_cast<int>(*p - '0');
                    if (directive.precision > 100000)
                        directive.precision = 100000;
                    ++p;
                }
            }
        }
        // Length modifiers.
        if (*p == 'h')
        {
            ++p;
            directive.length = Length::eH;
            // "h" also marks s and c as narrow, as "l" below marks them wide.
            directive.narrowModifier = true;
            if (*p == 'h')
            {
                ++p;
                directive.length = Length::eHH;
            }
        }
        else if (*p == 'l')
        {
            ++p;
            directive.length = Length::eL;
            directive.wideModifier = true;
            if (*p == 'l')
            {
                ++p;
                directive.length = Length::eLL;
            }
        }
        else if (*p == 'w')
        {
            ++p;
            // "w" only marks s and c as wide; it sets no integer length.
            directive.wideModifier = true;
        }
        else if (*p == 'q' || *p == 'L')
        {
            // "q" is taken as long long and "L" as long double.
            directive.length = *p == 'q' ? Length::eLL : Length::eBIG_L;
            ++p;
        }
        else if (*p == 'j' || *p == 'z' || *p == 't')
        {
            directive.length = *p == 'j' ? Length::eJ : (*p == 'z' ? Length::eZ : Length::eT);
            ++p;
        }
        else if (*p == 'I')
        {
            // Size prefixes: "I64" is long long, "I32" keeps the default int size, and a bare "I"
            // is sized like size_t.
            if (p[1] == '6' && p[2] == '4')
            {
                directive.length = Length::eLL;
                p += 3;
            }
            else if (p[1] == '3' && p[2] == '2')
            {
                p += 3;
            }
            else
            {
                directive.length = Length::eZ;
                ++p;
            }
        }

        const Char conversion = *p;
        switch (conversion)
        {
        case 'd':
        case 'i':
            switch (directive.length)
            {
            case Length::eHH:
                // Types smaller than int arrive promoted to int, so they are read as int and cast
                // back before formatting.
                appendNumber(out, directive, "hh", 'd', static_cast<signed char>(va_arg(ap, int)));
                break;
            case Length::eH:
                appendNumber(out, directive, "h", 'd', static_cast<short>(va_arg(ap, int)));
                break;
            case Length::eL:
                appendNumber(out, directive, "l", 'd', va_arg(ap, long));
                break;
            case Length::eLL:
                appendNumber(out, directive, "ll", 'd', va_arg(ap, long long));
                break;
            case Length::eJ:
                appendNumber(out, directive, "j", 'd', va_arg(ap, intmax_t));
                break;
            case Length::eZ:
                appendNumber(out, directive, "z", 'd', va_arg(ap, ssize_t));
                break;
            case Length::eT:
                appendNumber(out, directive, "t", 'd', va_arg(ap, ptrdiff_t));
                break;
            default:
                appendNumber(out, directive, "", 'd', va_arg(ap, int));
                break;
            }
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        {
            const char c = static_cast<char>(conversion);
            switch (directive.length)
            {
            case Length::eHH:
                appendNumber(out, directive, "hh", c, static_cast<unsigned char>(va_arg(ap, unsigned int)));
                break;
            case Length::eH:
                appendNumber(out, directive, "h", c, static_cast<unsigned short>(va_arg(ap, unsigned int)));
                break;
            case Length::eL:
                appendNumber(out, directive, "l", c, va_arg(ap, unsigned long));
                break;
            case Length::eLL:
                appendNumber(out, directive, "ll", c, va_arg(ap, unsigned long long));
                break;
            case Length::eJ:
                appendNumber(out, directive, "j", c, va_arg(ap, uintmax_t));
                break;
            case Length::eZ:
                appendNumber(out, directive, "z", c, va_arg(ap, size_t));
                break;
            case Length::eT:
                appendNumber(out, directive, "t", c, va_arg(ap, ptrdiff_t));
                break;
            default:
                appendNumber(out, directive, "", c, va_arg(ap, unsigned int));
                break;
            }
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Floating arguments always arrive promoted to double; only "L" reads a long double.
            if (directive.length == Length::eBIG_L)
                appendNumber(out, directive, "L", static_cast<char>(conversion), va_arg(ap, long double));
            else
                appendNumber(out, directive, "", static_cast<char>(conversion), va_arg(ap, double));
            break;
        case 'p':
        {
            Directive pointerSpec = directive;
            // Precision is dropped for pointers, where the C standard leaves it undefined.
            pointerSpec.precision = -1;
            appendNumber(out, pointerSpec, "", 'p', va_arg(ap, void*));
            break;
        }
        case 's':
        case 'S':
        {
            // Same-width rule: in a wide format "%s" is wide and "%S" narrow, and the reverse in a
            // narrow format; an explicit l or w, or else h, overrides either.
            bool wide = (conversion == 's') == wideFormat;
            if (directive.wideModifier)
                wide = true;
            else if (directive.narrowModifier)
                wide = false;
            if (wide)
                appendPadded(out, directive, wideArgument(va_arg(ap, const wchar_t*), directive.precision));
            else
                appendPadded(out, directive, narrowArgument(va_arg(ap, const char*), directive.precision));
            break;
        }
        case 'c':
        case 'C':
        {
            bool wide = (conversion == 'c') == wideFormat;
            if (directive.wideModifier)
                wide = true;
            else if (directive.narrowModifier)
                wide = false;
            wchar_t c = 0;
            if (wide)
                c = static_cast<wchar_t>(va_arg(ap, wint_t));
            else
            {
                const auto byte = static_cast<unsigned char>(va_arg(ap, int));
                // A single narrow byte cannot be decoded beyond ASCII on its own, so any byte 0x80
                // or above becomes the replacement character.
                c = byte < 0x80 ? static_cast<wchar_t>(byte) : Utf8Codec::kReplacement;
            }
            appendPadded(out, directive, std::wstring(1, c));
            break;
        }
        case 'n':
            // Never written to: the pointer is taken and ignored.
            (void)va_arg(ap, void*);
            break;
        case '%':
            // "%%" prints one percent sign; any flags, width or length before it are ignored and
            // no argument is taken.
            out.push_back(L'%');
            break;
        default:
            // Unknown conversion (or the end of the format): copied as written.
            if (conversion == 0)
            {
                // A directive cut short by the end of the format is copied without a conversion,
                // and formatting stops.
                appendLiteral(out, specStart, p);
                va_end(ap);
                return out;
            }
            // Unknown conversion, e.g. "%5k": the whole directive, 'k' included, is copied
            // unchanged and no argument is taken.
            appendLiteral(out, specStart, p + 1);
            break;
        }
        ++p;
    }
    va_end(ap);
    return out;
}
}

ACE_WString StringUtilities::wideSprintf(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    ACE_WString result = wideVsprintf(format, args);
    va_end(args);
    return result;
}

ACE_WString StringUtilities::wideVsprintf(const wchar_t* format, va_list args)
{
    // Wide and narrow formats share formatWith; its template parameter follows the format's
    // character type.
    return WideString::fromStd(formatWith(format, args));
}

ACE_WString StringUtilities::narrowVsprintf(const char* format, va_list args)
{
    return WideString::fromStd(formatWith(format, args));
}

ACE_WString StringUtilities::view(const wchar_t* text)
{
    // With release set to false, ACE refers to text instead of copying it, so text must outlive
    // the result.
    return ACE_WString(text, nullptr, false);
}

namespace
{
// Writes `prefix` and `number` in decimal into `out` when they fit in `room` characters and a
// terminating NUL; returns their length either way.
std::size_t writeWithNumber(const wchar_t* prefix, unsigned int number, wchar_t* out, std::size_t room)
{
    char digits[16];
    const std::size_t digitCount =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), number).ptr - digits);
    const std::size_t prefixLength = prefix != nullptr ? std::wcslen(prefix) : 0;
    const std::size_t length = prefixLength + digitCount;
    // The test is >= rather than > so that the terminating NUL fits too: prefix L"Item" and 42
    // give length 6, written as "Item42" only when room is at least 7.
    if (length >= room)
        return length;
    if (prefixLength != 0)
        std::wmemcpy(out, prefix, prefixLength);
    // Decimal digits are ASCII, so copying them char by char into wchar_t keeps their values.
    std::copy(digits, digits + digitCount, out + prefixLength);
    out[length] = L'\0';
    return length;
}
}

ACE_WString StringUtilities::withNumber(const wchar_t* prefix, unsigned int number)
{
    // Put together on the stack, so the result is the only allocation.
    wchar_t buffer[64];
    std::size_t length = writeWithNumber(prefix, number, buffer, std::size(buffer));
    // Texts under 64 characters are built in buffer; longer ones take a second pass into a heap
    // string sized from the first pass's length.
    if (length < std::size(buffer))
        return ACE_WString(buffer, static_cast<ACE_WString::size_type>(length));
    std::wstring longText(length + 1, L'\0');
    length = writeWithNumber(prefix, number, &longText[0], longText.size());
    return ACE_WString(longText.c_str(), static_cast<ACE_WString::size_type>(length));
}

ACE_WString StringUtilities::withNumber(const wchar_t* prefix, unsigned int number, NumberBuffer& buffer)
{
    // The result refers to the caller's buffer without copying, so the buffer must outlive it; a
    // text that does not fit falls back to the allocating overload.
    const std::size_t length = writeWithNumber(prefix, number, buffer, std::size(buffer));
    if (length >= std::size(buffer))
        return withNumber(prefix, number);
    return ACE_WString(buffer, static_cast<ACE_WString::size_type>(length), nullptr, false);
}

int StringUtilities::toInt(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    // Leading spaces and the control characters from tab through carriage return are skipped.
    while (*text == L' ' || (*text >= L'\t' && *text <= L'\r'))
        ++text;
    const bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+')
        ++text;
    // Parsing stops at the first non-digit, and text with no digits gives 0.
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text)
    {
        value = value * 10 + (*text - L'0');
        // The magnitude is held at INT_MAX + 1, so "-2147483648" still gives INT_MIN and long
        // digit runs cannot overflow; "3000000000" stops at 2147483648 and is then clamped to
        // INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
