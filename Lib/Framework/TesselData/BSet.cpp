/*
 * Implements BSet, an ordered map from wide-string keys to BData values, with entries kept in a
 * vector in insertion order. Each entry holds a short key inline and a longer one as an owned
 * string. Scalars moved in are placement-constructed in the entry's own storage, while values
 * handed over as pointers, sets among them, live on the heap. Below kIndexFrom entries, lookups
 * scan the vector. From then on m_index, a linearly probed table of entry positions, is kept
 * alongside and rebuilt whenever positions shift or it would pass half full.
 */
#include "BSet.h"

#include "BBool.h"
#include "BDouble.h"
#include "BInt.h"
#include "BString.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <utility>

namespace
{
// Comparing lengths first keeps wmemcmp within both texts.
bool sameKey(const ACE_WString& stored, const wchar_t* key, std::size_t length)
{
    return stored.length() == length && std::wmemcmp(stored.fast_rep(), key, length) == 0;
}

template <typename Kind>
struct KindOf;
template <>
struct KindOf<BString>
{
    static constexpr BData::Type type = BData::eSTRING;
};
template <>
struct KindOf<BInt>
{
    static constexpr BData::Type type = BData::eINT;
};
template <>
struct KindOf<BBool>
{
    static constexpr BData::Type type = BData::eBOOL;
};
template <>
struct KindOf<BDouble>
{
    static constexpr BData::Type type = BData::eDOUBLE;
};

// Reads the value under `key` as a `Kind` into `value`; untouched on failure.
template <typename Kind, typename Value>
int readTyped(const BSet& set, const ACE_WString& key, Value& value)
{
    const BData* found = set.find(key);
    if (found == nullptr)
        return BSet::eNO_SUCH_KEY;
    if (found->type() != KindOf<Kind>::type)
        return BSet::eWRONG_TYPE;
    value = static_cast<const Kind*>(found)->value();
    return BSet::eOK;
}

// Makes in `storage` a copy of the scalar `from`: a BString, BInt, BBool or BDouble.
BData* copyScalar(void* storage, const BData& from)
{
    // Returns null for a set; it is only reached for scalars, since sets are never stored inline.
    switch (from.type())
    {
    case BData::eSTRING:
        return new (storage) BString(static_cast<const BString&>(from));
    case BData::eINT:
        return new (storage) BInt(static_cast<const BInt&>(from));
    case BData::eBOOL:
        return new (storage) BBool(static_cast<const BBool&>(from));
    case BData::eDOUBLE:
        return new (storage) BDouble(static_cast<const BDouble&>(from));
    case BData::eSET:
        break;
    }
    return nullptr;
}

// The same, moving the scalar out of `from`: a string hands over its text.
BData* moveScalar(void* storage, BData&& from)
{
    // The swap through a temporary leaves `from` an empty string and hands its text to the new
    // BString without copying it.
    if (from.type() != BData::eSTRING)
        return copyScalar(storage, from);
    auto* made = new (storage) BString();
    ACE_WString text;
    static_cast<BString&>(from).swap(text);
    made->swap(text);
    return made;
}
}

BSet::BSet(int sizeHint)
{
    // The hint is clamped: -5 reserves nothing and 5000 reserves 1024 entries.
    m_entries.reserve(static_cast<std::size_t>(std::clamp(sizeHint, 0, 1024)));
}

// `value` mirrors `owned`, so it is null when the delegating constructors pass nullptr; they then
// point it at inline storage.
BSet::Entry::Entry(const wchar_t* keyText, std::size_t length, std::unique_ptr<BData> heldValue)
    : owned(std::move(heldValue)),
      value(owned.get())
{
    // A key of up to kInlineKey characters is copied into the entry; a longer one is copied into a
    // string the entry owns.
    if (length <= kInlineKey)
        setInlineKey(keyText, length);
    else
        key.set(keyText, length, true);
}

BSet::Entry::Entry(const wchar_t* keyText, std::size_t length, BData&& scalar) : Entry(keyText, length, nullptr)
{
    // Every scalar kind must fit inlineValue and its alignment, because moveScalar and copyScalar
    // construct them there.
    static_assert(sizeof(BString) <= kInlineValue && sizeof(BInt) <= kInlineValue && sizeof(BBool) <= kInlineValue &&
                      sizeof(BDouble) <= kInlineValue && alignof(BString) <= 8,
                  "a scalar does not fit an entry");
    value = moveScalar(inlineValue, std::move(scalar));
}

BSet::Entry::Entry(const wchar_t* keyText, std::size_t length, const wchar_t* text, std::size_t textLength)
    : Entry(keyText, length, nullptr)
{
    value = new (inlineValue) BString(text, textLength);
}

// A heap value is cloned while delegating; an inline one is left null there and then copied into
// this entry's own storage, never shared with `other`.
BSet::Entry::Entry(const Entry& other)
    : Entry(other.key.fast_rep(), other.key.length(), other.hasInlineValue() ? nullptr : other.value->clone())
{
    if (other.hasInlineValue())
        value = copyScalar(inlineValue, *other.value);
}

BSet::Entry::Entry(Entry&& other) noexcept
{
    takeFrom(other);
}

BSet::Entry& BSet::Entry::operator=(Entry&& other) noexcept
{
    if (this != &other)
        takeFrom(other);
    return *this;
}

void BSet::Entry::takeFrom(Entry& other) noexcept
{
    // An inline key must be copied because `other.inlineKey` dies with `other`; an owned one is
    // swapped over without copying.
    if (other.hasInlineKey())
        setInlineKey(other.inlineKey, other.key.length());
    else
    {
        key.swap(other.key);
        // Frees the text this entry owned, or forgets this entry's inline key.
        other.key.clear(true);
    }
    // An inline scalar is moved into this entry's storage, and `other` still destroys its
    // moved-from object. A heap value changes owner, and `other.value` is cleared so it no longer
    // points at it.
    if (other.hasInlineValue())
        store(std::move(*other.value));
    else
    {
        store(std::move(other.owned));
        other.value = nullptr;
    }
}

BSet::Entry::~Entry()
{
    releaseValue();
}

bool BSet::Entry::hasInlineKey() const
{
    return key.fast_rep() == inlineKey;
}

bool BSet::Entry::hasInlineValue() const
{
    // A non-null value that is not the heap object can only be the one in inlineValue.
    return value != nullptr && value != owned.get();
}

void BSet::Entry::store(std::unique_ptr<BData> newValue)
{
    // The old value goes first, whether heap or inline, so replacing never leaves two live objects
    // in inlineValue.
    releaseValue();
    owned = std::move(newValue);
    value = owned.get();
}

void BSet::Entry::store(BData&& scalar)
{
    releaseValue();
    value = moveScalar(inlineValue, std::move(scalar));
}

void BSet::Entry::releaseValue()
{
    // An inline value was made by placement new and needs an explicit destructor call;
    // owned.reset() frees a heap one.
    if (hasInlineValue())
        value->~BData();
    owned.reset();
    value = nullptr;
}

void BSet::Entry::setInlineKey(const wchar_t* keyText, std::size_t length)
{
    std::wmemcpy(inlineKey, keyText, length);
    inlineKey[length] = L'\0';
    // Refers to the copy without owning it; an owned text is freed.
    key.set(inlineKey, length, false);
}

BSet::BSet(const BSet& other) : BData(other), m_index(other.m_index)
{
    m_entries.reserve(other.m_entries.size());
    for (const auto& entry : other.m_entries)
        m_entries.emplace_back(entry);
}

BSet& BSet::operator=(const BSet& other)
{
    if (this != &other)
    {
        // Copying into a temporary first leaves this set unchanged if the copy throws.
        BSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BSet::BSet(BSet&& other) noexcept
    : BData(other),
      m_entries(std::move(other.m_entries)),
      m_index(std::move(other.m_index))
{
    // The source is left empty but usable.
    other.m_entries.clear();
    other.m_index.clear();
}

BSet& BSet::operator=(BSet&& other) noexcept
{
    if (this != &other)
    {
        // Only the entries and the index move; the BData base part is not assigned.
        m_entries = std::move(other.m_entries);
        m_index = std::move(other.m_index);
        other.m_entries.clear();
        other.m_index.clear();
    }
    return *this;
}

BSet::~BSet() = default;

BData::Type BSet::type() const
{
    return eSET;
}

std::unique_ptr<BData> BSet::clone() const
{
    return std::make_unique<BSet>(*this);
}

bool BSet::assign(const BData& other)
{
    if (other.type() != eSET)
        return false;
    *this = static_cast<const BSet&>(other);
    return true;
}

bool BSet::equals(const BData& other) const
{
    if (other.type() != eSET)
        return false;
    const auto& theirs = static_cast<const BSet&>(other).m_entries;
    if (theirs.size() != m_entries.size())
        return false;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        // Order matters: {a:1, b:2} and {b:2, a:1} compare unequal because entries are matched by
        // position.
        if (!(m_entries[i].key == theirs[i].key) || !m_entries[i].value->equals(*theirs[i].value))
            return false;
    }
    return true;
}

int BSet::size() const
{
    return static_cast<int>(m_entries.size());
}

bool BSet::isEmpty() const
{
    return m_entries.empty();
}

bool BSet::contains(const ACE_WString& key) const
{
    return indexOf(key) >= 0;
}

StringSet BSet::getAllKeys() const
{
    StringSet keys;
    for (const auto& entry : m_entries)
        keys.add(entry.key);
    return keys;
}

void BSet::clear()
{
    m_entries.clear();
    m_index.clear();
}

int BSet::remove(const ACE_WString& key)
{
    const int index = indexOf(key);
    if (index < 0)
        return eNO_SUCH_KEY;
    // Erasing shifts later positions down by one, so the index is rebuilt; below kIndexFrom this
    // drops back to scanning.
    m_entries.erase(m_entries.begin() + index);
    rebuildIndex();
    return eOK;
}

int BSet::get(const ACE_WString& key, BData& value) const
{
    const BData* found = find(key);
    if (found == nullptr)
        return eNO_SUCH_KEY;
    // Getting into the stored object itself succeeds without assigning it to itself.
    if (found == &value)
        return eOK;
    return value.assign(*found) ? eOK : eWRONG_TYPE;
}

const BData* BSet::find(const ACE_WString& key) const
{
    return find(key.fast_rep(), key.length());
}

const BSet* BSet::findSet(const ACE_WString& key) const
{
    return findSet(key.fast_rep(), key.length());
}

BSet* BSet::findSet(const ACE_WString& key)
{
    return findSet(key.fast_rep(), key.length());
}

const BData* BSet::find(const wchar_t* key, std::size_t length) const
{
    std::size_t hash = 0;
    // The hash out-parameter is not needed here.
    const int index = lookUp(key, length, hash);
    return index < 0 ? nullptr : m_entries[static_cast<std::size_t>(index)].value;
}

const BSet* BSet::findSet(const wchar_t* key, std::size_t length) const
{
    const BData* value = find(key, length);
    return value != nullptr && value->type() == eSET ? static_cast<const BSet*>(value) : nullptr;
}

BSet* BSet::findSet(const wchar_t* key, std::size_t length)
{
    // The const_cast is valid because this object is not const.
    return const_cast<BSet*>(static_cast<const BSet&>(*this).findSet(key, length));
}

int BSet::set(const ACE_WString& key, const BData& value)
{
    // The copy is made first, so storing a set inside itself copies its old content.
    return put(key, value.clone());
}

int BSet::put(const ACE_WString& key, std::unique_ptr<BData> value)
{
    // A null pointer is refused as eWRONG_TYPE and stores nothing.
    if (!value)
        return eWRONG_TYPE;
    place(key, std::move(value));
    return eOK;
}

int BSet::put(const ACE_WString& key, BData&& value)
{
    // Sets go to setSet, which moves them to the heap; only scalars may be constructed inline.
    if (value.type() == eSET)
        return setSet(key, static_cast<BSet&&>(value));
    place(key, std::move(value));
    return eOK;
}

template <typename Value>
void BSet::place(const ACE_WString& key, Value&& value)
{
    std::size_t hash = 0;
    // The hash that lookUp leaves is reused by append, so the key is hashed once.
    const int index = lookUp(key.fast_rep(), key.length(), hash);
    if (index >= 0)
        m_entries[static_cast<std::size_t>(index)].store(std::forward<Value>(value));
    else
        append(key.fast_rep(), key.length(), std::forward<Value>(value), hash);
}

template <typename Kind, typename Value>
int BSet::writeTyped(const ACE_WString& key, const Value& value)
{
    std::size_t hash = 0;
    const int index = lookUp(key.fast_rep(), key.length(), hash);
    if (index < 0)
    {
        // Kind(value) is a temporary moved into the new entry's inline storage.
        append(key.fast_rep(), key.length(), Kind(value), hash);
        return eOK;
    }
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    // A value of the same kind is overwritten in place, reusing its storage.
    if (entry.value->type() == KindOf<Kind>::type)
        static_cast<Kind&>(*entry.value).set(value);
    else
        entry.store(Kind(value));
    return eOK;
}

int BSet::getString(const ACE_WString& key, ACE_WString& value) const
{
    return readTyped<BString>(*this, key, value);
}

int BSet::setString(const ACE_WString& key, const ACE_WString& value)
{
    return writeTyped<BString>(key, value);
}

int BSet::getInt(const ACE_WString& key, long& value) const
{
    return readTyped<BInt>(*this, key, value);
}

int BSet::setInt(const ACE_WString& key, long value)
{
    return writeTyped<BInt>(key, value);
}

int BSet::getBool(const ACE_WString& key, bool& value) const
{
    return readTyped<BBool>(*this, key, value);
}

int BSet::setBool(const ACE_WString& key, bool value)
{
    return writeTyped<BBool>(key, value);
}

int BSet::getDouble(const ACE_WString& key, double& value) const
{
    return readTyped<BDouble>(*this, key, value);
}

int BSet::setDouble(const ACE_WString& key, double value)
{
    return writeTyped<BDouble>(key, value);
}

int BSet::getSet(const ACE_WString& key, BSet& value) const
{
    return get(key, value);
}

int BSet::setSet(const ACE_WString& key, const BSet& value)
{
    return set(key, value);
}

int BSet::setSet(const ACE_WString& key, BSet&& value)
{
    // The new heap set reserves nothing; the move then takes over the entries and index of
    // `value`, leaving it empty.
    auto moved = std::make_unique<BSet>(0);
    *moved = std::move(value);
    return put(key, std::move(moved));
}

BSet& BSet::editSet(const ACE_WString& key)
{
    std::size_t hash = 0;
    const int index = lookUp(key.fast_rep(), key.length(), hash);
    if (index >= 0)
    {
        Entry& entry = m_entries[static_cast<std::size_t>(index)];
        // A scalar under the key is replaced by an empty set, so the result is always a set.
        if (entry.value->type() != eSET)
            entry.store(std::make_unique<BSet>());
        return static_cast<BSet&>(*entry.value);
    }
    auto created = std::make_unique<BSet>();
    // The reference stays valid while the vector grows, since a moved entry hands over its heap
    // pointer and the set stays put. Removing or replacing the key ends it.
    BSet& result = *created;
    append(key.fast_rep(), key.length(), std::move(created), hash);
    return result;
}

const ACE_WString& BSet::keyAt(int index) const
{
    static const ACE_WString empty;
    // An out-of-range index gives a shared empty key rather than failing.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return empty;
    return m_entries[static_cast<std::size_t>(index)].key;
}

const BData& BSet::valueAt(int index) const
{
    static const BString empty;
    // An out-of-range index gives a shared empty BString.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return empty;
    return *m_entries[static_cast<std::size_t>(index)].value;
}

std::size_t BSet::hashKey(const wchar_t* key, std::size_t length)
{
    // FNV-1a over the characters.
    std::size_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < length; ++i)
    {
        hash ^= static_cast<std::size_t>(key[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int BSet::indexOf(const ACE_WString& key) const
{
    std::size_t hash = 0;
    return lookUp(key.fast_rep(), key.length(), hash);
}

int BSet::lookUp(const wchar_t* key, std::size_t length, std::size_t& hash) const
{
    // Without an index the scan leaves `hash` untouched. It is only computed when the index
    // exists, which is the only case in which indexLast uses it.
    if (m_index.empty())
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (sameKey(m_entries[i].key, key, length))
                return static_cast<int>(i);
        return -1;
    }
    hash = hashKey(key, length);
    const std::size_t mask = m_index.size() - 1;
    // Probing ends at the first -1 slot; the table is never more than half full, so one always
    // exists. The mask assumes a power-of-two slot count, which rebuildIndex's doubling keeps as
    // long as 2 * kIndexFrom is one.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const int position = m_index[slot];
        if (position < 0)
            return -1;
        if (sameKey(m_entries[static_cast<std::size_t>(position)].key, key, length))
            return position;
    }
}

void BSet::append(const wchar_t* key, std::size_t length, std::unique_ptr<BData> value, std::size_t hash)
{
    m_entries.emplace_back(key, length, std::move(value));
    indexLast(hash);
}

void BSet::append(const wchar_t* key, std::size_t length, BData&& scalar, std::size_t hash)
{
    m_entries.emplace_back(key, length, std::move(scalar));
    indexLast(hash);
}

void BSet::append(const wchar_t* key, std::size_t length, const wchar_t* text, std::size_t textLength, std::size_t hash)
{
    m_entries.emplace_back(key, length, text, textLength);
    indexLast(hash);
}

void BSet::indexLast(std::size_t hash)
{
    // With no index and too few entries, nothing is done; reaching kIndexFrom or passing half the
    // slots forces a rebuild; otherwise only the new position is added. With 64 slots, the 33rd
    // entry forces a rebuild.
    if (m_index.empty())
    {
        if (m_entries.size() >= kIndexFrom)
            rebuildIndex();
    }
    else if (m_entries.size() * 2 > m_index.size())
        rebuildIndex();
    else
        insertIntoIndex(static_cast<int>(m_entries.size() - 1), hash);
}

void BSet::insertIntoIndex(int position, std::size_t hash)
{
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = hash & mask;
    // The table is at most half full when this runs, so the walk always finds a free slot.
    while (m_index[slot] >= 0)
        slot = (slot + 1) & mask;
    m_index[slot] = position;
}

void BSet::rebuildIndex()
{
    m_index.clear();
    if (m_entries.size() < kIndexFrom)
        return;
    // Slots start at 2 * kIndexFrom and double until there are at least four per entry, so a
    // rebuild leaves the table at most a quarter full; for 33 entries this is the first such size
    // of at least 132.
    std::size_t slots = 2 * kIndexFrom;
    while (slots < 4 * m_entries.size())
        slots *= 2;
    m_index.assign(slots, -1);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        insertIntoIndex(static_cast<int>(i), hashKey(m_entries[i].key.fast_rep(), m_entries[i].key.length()));
}
