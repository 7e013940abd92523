#include "AddressNormalisation.h"

#include <QString>
#include <QStringTokenizer>

#include <cwchar>
#include <string>

void normaliseDottedAddress(ACE_WString& address)
{
    const QString text = QString::fromWCharArray(address.c_str(), static_cast<qsizetype>(address.length()));
    // Each part becomes at most one character longer ("" gives "0").
    std::wstring result;
    result.reserve(static_cast<std::size_t>(text.size() + text.count(QLatin1Char('.')) + 1));
    bool first = true;
    for (const QStringView part : QStringTokenizer(text, QLatin1Char('.'), Qt::KeepEmptyParts))
    {
        if (!first)
            result += L'.';
        first = false;
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok)
        {
            result += L'0';
            continue;
        }
        wchar_t digits[16];
        // swprintf returns the count of characters written, and a 32-bit int needs at most 11 of
        // them plus the NUL, well inside 16.
        const int length = std::swprintf(digits, std::size(digits), L"%d", value);
        result.append(digits, static_cast<std::size_t>(length));
    }
    address = ACE_WString(result.c_str(), result.size());
}
