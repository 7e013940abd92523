#include "CIniFile.h"

#include "TesselLog_Static.h"
#include "WideString.h"

#include <ini.h>

#include <cstring>
#include <string>

namespace
{
const char* const kComponent = "FileSystemUtilities";
const char* const kFile = "FileSystemUtilities.dll";
const char* const kClass = "CIniFile";

using ValueMap = std::map<std::string, std::string>;

// A key of the value map: section and key cannot hold a NUL.
std::string mapKey(const char* section, std::size_t sectionLength, const char* name, std::size_t nameLength)
{
    std::string key;
    key.reserve(sectionLength + 1 + nameLength);
    key.append(section, sectionLength).append(1, '\0').append(name, nameLength);
    return key;
}

// The first occurrence of a key in a section is the one read, later ones are ignored.
int storeValue(void* user, const char* section, const char* name, const char* value)
{
    auto* values = static_cast<ValueMap*>(user);
    values->emplace(mapKey(section, std::strlen(section), name, std::strlen(name)), value);
    return 1;
}
}

CIniFile::CIniFile() : m_opened(false)
{
}

CIniFile::~CIniFile() = default;

EERRORCODE CIniFile::openIniFile(int mode, const ACE_WString& path)
{
    m_opened = false;
    m_values.clear();
    if (mode != eREAD)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eBAD_MODE,
                                          L"CIniFile::openIniFile: unsupported open mode %d for %s", mode,
                                          path.c_str());
        return eBAD_MODE;
    }
    ValueMap values;
    const std::string narrowPath = WideString::toUtf8(path);
    const int result = ini_parse(narrowPath.c_str(), &storeValue, &values);
    if (result < 0)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eFILE_NOT_OPENED,
                                          "CIniFile::openIniFile: cannot open %s", narrowPath.c_str());
        return eFILE_NOT_OPENED;
    }
    m_values.swap(values);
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

EERRORCODE CIniFile::readAttribute(const ACE_WString& section, const ACE_WString& key, ACE_WString& value) const
{
    if (!m_opened)
        return eFILE_NOT_OPENED;
    const std::string sectionText = WideString::toUtf8(section);
    const std::string keyText = WideString::toUtf8(key);
    const auto found = m_values.find(mapKey(sectionText.data(), sectionText.size(), keyText.data(), keyText.size()));
    if (found == m_values.end())
        return eNO_SUCH_ATTRIBUTE;
    value = WideString::fromUtf8(found->second);
    return eOK;
}
