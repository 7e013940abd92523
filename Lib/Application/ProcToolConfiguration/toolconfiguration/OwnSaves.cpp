/*
 * Records what a file held after a save and later tells whether the file still holds it. Both
 * remember overloads overwrite any earlier entry for the path. isOwnSave reads the file again,
 * compares existence and bytes, and forgets the entry at the first difference.
 */
#include "OwnSaves.h"

#include <fstream>
#include <iterator>
#include <utility>

void OwnSaves::remember(const std::string& path)
{
    m_saved[path] = contentOf(path);
}

void OwnSaves::remember(const std::string& path, std::string&& written)
{
    Content& saved = m_saved[path];
    saved.exists = true;
    saved.bytes = std::move(written);
}

bool OwnSaves::isOwnSave(const std::string& path)
{
    const auto it = m_saved.find(path);
    if (it == m_saved.end())
        return false;
    const Content now = contentOf(path);
    if (now.exists == it->second.exists && now.bytes == it->second.bytes)
        return true;
    m_saved.erase(it);
    return false;
}

OwnSaves::Content OwnSaves::contentOf(const std::string& path)
{
    Content content;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return content;
    content.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A read error drops the partial bytes, so the file then compares as missing.
    content.exists = !in.bad();
    if (!content.exists)
        content.bytes.clear();
    return content;
}
