/*
 * Serves display texts by string ID or by number, returning the caller's default when a text is
 * missing. loadCatalogue reads a whole set of strings and replaces every text at once, while
 * setText adds or overwrites a single text. Each text is stored under its key, and a key that is
 * exactly the decimal text of an int is also indexed by that int, so getText(985, ...) finds the
 * text stored under "985". All access to the two maps goes through one mutex.
 */
#include "CBText.h"

#include "BSet.h"
#include "BString.h"
#include "IComponentManager.h"
#include "PBText.h"
#include "TesselLog_Static.h"
#include "WideString.h"

#include <charconv>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
const char* const kComponent = "tesselComponents";
const char* const kFile = "tesselComponents.dll";
const char* const kClass = "CBText";

// A number's decimal text, as std::to_wstring writes it, without the C library's formatting.
std::wstring decimal(int number)
{
    // Fits any int: the longest text, that of the minimum, has 11 characters.
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
    return std::wstring(static_cast<const char*>(digits), end);
}

// The number whose decimal text `key` is exactly, if any.
bool numberOf(const std::wstring& key, int& number)
{
    char digits[16];
    // Keys of 16 or more characters cannot fit in the buffer and are rejected.
    if (key.empty() || key.size() >= sizeof(digits))
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
    {
        if (!(key[i] >= L'0' && key[i] <= L'9') && !(i == 0 && key[i] == L'-'))
            return false;
        digits[i] = static_cast<char>(key[i]);
    }
    const auto [end, error] = std::from_chars(digits, digits + key.size(), number);
    // The round trip rejects other spellings of the same value. Example: "007" and "-0" parse to 7
    // and 0, whose decimal texts differ, so they get no number; an out-of-range key fails in
    // from_chars.
    return error == std::errc() && end == digits + key.size() && decimal(number) == key;
}

using TextMap = std::unordered_map<std::wstring, ACE_WString>;
// The texts named by a number's decimal text, by that number; they point into a TextMap, whose
// values stay where they are.
using NumberedMap = std::unordered_map<int, const ACE_WString*>;

// A repeated key overwrites the earlier text in place, and its number points at that same stored
// value. The pointers stay valid because unordered_map keeps each value where it is across
// rehashing.
void put(TextMap& texts, NumberedMap& numbered, const std::wstring& key, const ACE_WString& text)
{
    ACE_WString& stored = texts[key];
    stored = text;
    int number = 0;
    if (numberOf(key, number))
        numbered[number] = &stored;
}
}

struct CBText::Impl
{
    mutable std::mutex mutex;
    TextMap texts;
    NumberedMap numbered;

    // Returns a copy made under the lock, so a later reload cannot leave the caller holding a
    // dangling text.
    ACE_WString lookup(const std::wstring& key, const ACE_WString& defaultText) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : defaultText;
    }

    ACE_WString lookup(int number, const ACE_WString& defaultText) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = numbered.find(number);
        return found != numbered.end() ? *found->second : defaultText;
    }
};

const wchar_t* const CBText::componentID = L"tessel:BText?BText";

CBText::CBText() : CComponent_Thread_NoRef(ID(componentID)), m_impl(std::make_unique<Impl>())
{
}

CBText::~CBText() = default;

CBText* CBText::registerWith(IComponentManager& manager)
{
    auto component = std::make_unique<CBText>();
    CBText* registered = component.get();
    const int result =
        manager.registerComponent(std::move(component), [](IComponent* served) { return new PBText(served); });
    return result == 0 ? registered : nullptr;
}

// The new maps are built without the lock and swapped in together, so readers see either the old
// catalogue or the new one whole; swapping keeps the number pointers aimed at values that are now
// in m_impl. A file that cannot be read leaves the current texts as they were, and values that are
// not strings are logged and skipped.
bool CBText::loadCatalogue(const ACE_WString& path)
{
    BSet catalogue;
    if (!catalogue.load(path))
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, 0, "[CBText::loadCatalogue()] cannot read '%S'",
                                          path.c_str());
        return false;
    }
    TextMap texts;
    NumberedMap numbered;
    for (int i = 0; i < catalogue.size(); ++i)
    {
        const BData& value = catalogue.valueAt(i);
        if (value.type() != BData::eSTRING)
        {
            TesselLog_Static::logError_static(kComponent, kFile, kClass, 0,
                                              "[CBText::loadCatalogue()] '%S' in '%S' is not a text; skipped",
                                              catalogue.keyAt(i).c_str(), path.c_str());
            continue;
        }
        put(texts, numbered, WideString::toStd(catalogue.keyAt(i)), static_cast<const BString&>(value).value());
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->texts.swap(texts);
    m_impl->numbered.swap(numbered);
    return true;
}

// Updates both maps under the lock, so a numeric ID also becomes reachable by its number.
void CBText::setText(const ACE_WString& textId, const ACE_WString& text)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    put(m_impl->texts, m_impl->numbered, WideString::toStd(textId), text);
}

ACE_WString CBText::getText(const ACE_WString& textId, const ACE_WString& defaultText) const
{
    return m_impl->lookup(WideString::toStd(textId), defaultText);
}

// Finds only texts whose key is exactly the decimal text of textId.
ACE_WString CBText::getText(int textId, const ACE_WString& defaultText) const
{
    return m_impl->lookup(textId, defaultText);
}
