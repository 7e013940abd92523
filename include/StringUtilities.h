#pragma once

#include "Export.h"

#include <ace/SString.h>

#include <cstdarg>

// Printf-style formatting with the platform's conventions (see TesselLog_Static.h):
// in a wide format "%s" takes a wide string and "%S" a narrow one; in a narrow format the reverse.
class TESSEL_EXPORT StringUtilities
{
public:
    static ACE_WString wideSprintf(const wchar_t* format, ...);
    static ACE_WString wideVsprintf(const wchar_t* format, va_list args);
    // A narrow format, formatted to a wide string.
    static ACE_WString narrowVsprintf(const char* format, va_list args);
    // `prefix` followed by `number` in decimal, as "%s%u" gives it, without the formatter.
    static ACE_WString withNumber(const wchar_t* prefix, unsigned int number);
    using NumberBuffer = wchar_t[32];
    // The same text written into `buffer`, referring to it without an allocation when it fits;
    // `buffer` must outlive the result.
    static ACE_WString withNumber(const wchar_t* prefix, unsigned int number, NumberBuffer& buffer);
    // `text` as a string that refers to it without a copy (for keys that are literals); `text`
    // must outlive it.
    static ACE_WString view(const wchar_t* text);

    // The integer at the start of `text`, as atoi reads it (leading blanks, a sign, then digits),
    // but taking only the digits 0-9; 0 when there is none, clamped to the range of int.
    static int toInt(const wchar_t* text);
};
