/*
 * Reads an INI file in one go and looks up values by section and key. openIniFile supports only
 * reading: it loads the bytes and hands them to the ini parser. The parser calls storeValue for
 * each pair, which packs section, key and value into one growing text and records in an Entry
 * where they start and how long the section and key are. readAttribute then scans those entries in
 * file order, and it finds nothing unless openIniFile returned eOK or ePARSE_ERROR.
 */
#include "CIniFile.h"

#include "SettingsFile.h"
#include "TesselLog_Static.h"
#include "WideString.h"

#include <ini.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kComponent = "FileSystemUtilities";
const char* const kFile = "FileSystemUtilities.dll";
const char* const kClass = "CIniFile";

// Each piece is followed by a NUL, so the value can later be read as a C string.
void appendWithNul(std::string& text, const char* piece, std::size_t length)
{
    text.append(piece, length);
    text.push_back('\0');
}
}

// Returning 1 tells the parser the pair was accepted. Offsets are kept rather than pointers
// because appending may move m_text's buffer. Example: section net, key port and value 80 give an
// Entry {offset, 3, 4}, and the value starts 9 characters past that offset.
int CIniFile::storeValue(void* user, const char* section, const char* name, const char* value)
{
    auto* file = static_cast<CIniFile*>(user);
    const std::size_t sectionLength = std::strlen(section);
    const std::size_t nameLength = std::strlen(name);
    file->m_entries.push_back({file->m_text.size(), sectionLength, nameLength});
    appendWithNul(file->m_text, section, sectionLength);
    appendWithNul(file->m_text, name, nameLength);
    appendWithNul(file->m_text, value, std::strlen(value));
    return 1;
}

CIniFile::CIniFile() : m_opened(false)
{
}

CIniFile::~CIniFile() = default;

EERRORCODE CIniFile::openIniFile(int mode, const ACE_WString& path)
{
    // State is cleared first, so a failed open leaves nothing readable.
    m_opened = false;
    m_text.clear();
    m_entries.clear();
    if (mode != eREAD)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eBAD_MODE,
                                          L"CIniFile::openIniFile: unsupported open mode %d for %s", mode,
                                          path.c_str());
        return eBAD_MODE;
    }
    const std::string narrowPath = WideString::toUtf8(path);
    std::string bytes;
    std::string error;
    int errorNumber = 0;
    if (!SettingsFile::read(narrowPath, bytes, error, errorNumber))
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eFILE_NOT_OPENED,
                                          "CIniFile::openIniFile: cannot open %s: %s", narrowPath.c_str(),
                                          error.c_str());
        return eFILE_NOT_OPENED;
    }
    int result = ini_parse_string(bytes.c_str(), &CIniFile::storeValue, this);
    // A negative result means parsing could not run at all, so any partial entries are dropped.
    if (result < 0)
    {
        m_text.clear();
        m_entries.clear();
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eFILE_NOT_OPENED,
                                          "CIniFile::openIniFile: cannot parse %s", narrowPath.c_str());
        return eFILE_NOT_OPENED;
    }
    // The parser stops at the first NUL, so the line holding one is malformed.
    const std::size_t nul = bytes.find('\0');
    // Example: a NUL on the third line has two newlines before it, so the reported line is 3.
    if (result == 0 && nul != std::string::npos)
        result =
            static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nul), '\n')) + 1;
    // From here on the file counts as open, even with a malformed line.
    m_opened = true;
    if (result > 0)
    {
        // The lines that could be read stay readable; the caller decides what a partial file is worth.
        TesselLog_Static::logError_static(kComponent, kFile, kClass, ePARSE_ERROR,
                                          "CIniFile::openIniFile: %s: malformed line %d", narrowPath.c_str(), result);
        return ePARSE_ERROR;
    }
    return eOK;
}

// Section and key must match exactly in length and bytes after conversion to UTF-8; the value is
// the text after the key's NUL.
EERRORCODE CIniFile::readAttribute(const ACE_WString& section, const ACE_WString& key, ACE_WString& value) const
{
    if (!m_opened)
        return eFILE_NOT_OPENED;
    const std::string sectionText = WideString::toUtf8(section);
    const std::string keyText = WideString::toUtf8(key);
    // The first of repeated keys is the one read.
    for (const Entry& entry : m_entries)
    {
        const char* text = m_text.data() + entry.offset;
        if (entry.sectionLength == sectionText.size() && entry.keyLength == keyText.size() &&
            std::memcmp(text, sectionText.data(), sectionText.size()) == 0 &&
            std::memcmp(text + entry.sectionLength + 1, keyText.data(), keyText.size()) == 0)
        {
            value = WideString::fromUtf8(text + entry.sectionLength + 1 + entry.keyLength + 1);
            return eOK;
        }
    }
    return eNO_SUCH_ATTRIBUTE;
}
