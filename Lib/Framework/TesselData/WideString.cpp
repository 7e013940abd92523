/*
 * Converts between ACE_WString, std::wstring and UTF-8 std::string through Utf8Codec; null C
 * strings give empty results.
 */
#include "WideString.h"

#include "Utf8Codec.h"

#include <cstring>
#include <cwchar>

namespace WideString
{
std::string toUtf8(const ACE_WString& text)
{
    std::string result;
    Utf8Codec::encode(text.fast_rep(), text.length(), result);
    return result;
}

std::string toUtf8(const wchar_t* text)
{
    std::string result;
    if (text != nullptr)
        Utf8Codec::encode(text, std::wcslen(text), result);
    return result;
}

namespace
{
// Short texts are decoded on the stack, so the result is the only allocation.
constexpr std::size_t kStackChars = 256;

ACE_WString decoded(const char* data, std::size_t size)
{
    // UTF-8 never yields more characters than bytes, so size characters always suffice. Up to 256
    // bytes decode into the stack buffer; longer texts go into a heap string that is then copied
    // into the result.
    if (size <= kStackChars)
    {
        wchar_t buffer[kStackChars];
        return ACE_WString(buffer, Utf8Codec::decodeInto(data, size, buffer));
    }
    std::wstring wide(size, L'\0');
    return ACE_WString(wide.data(), Utf8Codec::decodeInto(data, size, &wide[0]));
}
}

ACE_WString fromUtf8(const std::string& text)
{
    return decoded(text.data(), text.size());
}

ACE_WString fromUtf8(const char* text)
{
    return text == nullptr ? ACE_WString() : decoded(text, std::strlen(text));
}

std::wstring toStd(const ACE_WString& text)
{
    // Copied by length, so embedded NUL characters are kept.
    return std::wstring(text.fast_rep(), text.length());
}

ACE_WString fromStd(const std::wstring& text)
{
    return ACE_WString(text.data(), text.size());
}
}
