/*
 * Keeps a tree of BData values under a root BSet, addressed by "data:" identifiers whose
 * slash-separated path segments name nested keys. Each public method checks the scheme and splits
 * the path into KeyView segments that point into the identifier's text. It then walks or builds
 * the tree while holding Impl::mutex. After a successful change, and once that lock is released,
 * every registered listener is called with the identifier. PDataManager proxies forward to an
 * instance registered through registerWith, and preload merges a set read from a file into the
 * tree.
 */
#include "CDataManager.h"

#include "BBool.h"
#include "BString.h"
#include "IComponentManager.h"
#include "PDataManager.h"
#include "TesselLog_Static.h"
#include "WideString.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const kComponent = "tesselComponents";
const char* const kFile = "tesselComponents.dll";
const char* const kClass = "CDataManager";

// A path segment as a key, without a copy: it refers to the identifier's text.
struct KeyView
{
    const wchar_t* text;
    size_t length;

    // The returned string refers to `text` and does not own it, so it is valid only while the
    // identifier lives; BSet entries copy key text when they are inserted, so passing it to set or
    // editSet is enough.
    ACE_WString key() const { return ACE_WString(text, length, nullptr, false); }
};

// Writes `source` into the set `target`: nested sets meet key by key, anything else replaces.
void merge(BSet& target, const BSet& source)
{
    for (int i = 0; i < source.size(); ++i)
    {
        const ACE_WString& key = source.keyAt(i);
        const BData& value = source.valueAt(i);
        // Only a set meeting a set recurses; set() clones, so the target keeps no reference into
        // `source`.
        BSet* inner = value.type() == BData::eSET ? target.findSet(key) : nullptr;
        if (inner != nullptr)
            merge(*inner, static_cast<const BSet&>(value));
        else
            target.set(key, value);
    }
}

// Whether the scheme, the text before the first colon, is "data".
bool isDataUri(const ID& uri)
{
    const ACE_WString& text = uri.getString();
    // The length check keeps wmemcmp within the text; the comparison is case-sensitive, so
    // "DATA:x" is rejected.
    return text.length() >= 5 && std::wmemcmp(text.fast_rep(), L"data:", 5) == 0;
}

// The path segments of an identifier; the first few are kept without an allocation.
class Segments
{
public:
    // Segments past the twelfth go to the vector; the count covers both, so indices stay
    // continuous.
    void push_back(KeyView segment)
    {
        if (m_count < kInline)
            m_inline[m_count] = segment;
        else
            m_more.push_back(segment);
        ++m_count;
    }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const KeyView& operator[](size_t index) const
    {
        // No bounds check: callers index below size(), and back() is only used after empty() has
        // been ruled out.
        return index < kInline ? m_inline[index] : m_more[index - kInline];
    }
    const KeyView& back() const { return (*this)[m_count - 1]; }

private:
    static constexpr size_t kInline = 12;
    KeyView m_inline[kInline];
    std::vector<KeyView> m_more;
    size_t m_count = 0;
};

// The path segments of an identifier (the text after its first colon), pointing into its text;
// empty segments are skipped.
Segments segmentsOf(const ID& uri)
{
    Segments segments;
    const ACE_WString& whole = uri.getString();
    const wchar_t* const end = whole.fast_rep() + whole.length();
    // Only the first colon ends the scheme; an identifier without one yields no segments.
    const wchar_t* start = std::wmemchr(whole.fast_rep(), L':', whole.length());
    if (start == nullptr)
        return segments;
    ++start;
    while (start < end)
    {
        const wchar_t* slash = std::wmemchr(start, L'/', static_cast<size_t>(end - start));
        const wchar_t* const stop = slash != nullptr ? slash : end;
        // Example: "data:a//b/" gives "a" and "b", dropping the empty pieces between and after
        // slashes, and "data:" gives none.
        if (stop > start)
            segments.push_back({start, static_cast<size_t>(stop - start)});
        // When no slash remains, start passes end by one and the loop stops.
        start = stop + 1;
    }
    return segments;
}

// Logs under the eNOT_A_DATA_URI code, with `operation` naming the public method in the message.
void logNotDataUri(const char* operation, const ID& uri)
{
    TesselLog_Static::logError_static(kComponent, kFile, kClass, CDataManager::eNOT_A_DATA_URI,
                                      "[CDataManager::%s()] '%S' is not a data URI", operation,
                                      uri.getString().c_str());
}
}

// Holds the tree and its lock, and separately the listeners and their lock, so notifying never
// needs the data lock.
struct CDataManager::Impl
{
    // The value at `segments`, or null.
    const BData* find(const Segments& segments) const
    {
        // No segments means the root itself, so "data:" reads or visits the whole tree.
        const BData* value = &root;
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const KeyView& segment = segments[i];
            // A scalar met before the last segment ends the walk: "data:a/b" with `a` a string
            // finds nothing.
            if (value->type() != BData::eSET)
                return nullptr;
            value = static_cast<const BSet*>(value)->find(segment.text, segment.length);
            if (value == nullptr)
                return nullptr;
        }
        return value;
    }

    // Calls `read` with the value at `uri`, under the lock; `read` is false for a wrong type.
    template <class Read>
    int read(const ID& uri, Read&& read) const
    {
        if (!isDataUri(uri))
        {
            logNotDataUri("getData", uri);
            return eNOT_A_DATA_URI;
        }
        // The segments are built before locking, which keeps the lock to the lookup and `read`.
        const Segments segments = segmentsOf(uri);
        std::lock_guard<std::mutex> lock(mutex);
        const BData* found = find(segments);
        if (found == nullptr)
            return eNO_SUCH_DATA;
        // `read` runs under the data lock, so it must not call back into methods that take that
        // std::mutex on the same thread.
        return read(*found) ? eOK : eWRONG_TYPE;
    }

    // Calls `use` with the set at `segments`, under the lock.
    template <class Use>
    int withSet(const Segments& segments, Use&& use) const
    {
        // No scheme check here: visitValues and readSet do it before calling. `use` runs with the
        // lock held.
        std::lock_guard<std::mutex> lock(mutex);
        const BData* value = find(segments);
        if (value == nullptr)
            return eNO_SUCH_DATA;
        if (value->type() != BData::eSET)
            return eWRONG_TYPE;
        use(static_cast<const BSet&>(*value));
        return eOK;
    }

    // The set holding the last segment; made on the way (replacing values) when `create`.
    BSet* parentOf(const Segments& segments, bool create)
    {
        BSet* set = &root;
        // The loop stops before the last segment, so a one-segment path gives the root. Without
        // `create`, a missing or non-set step gives null; with it, editSet makes an empty set or
        // replaces a scalar, so the result is never null.
        for (size_t i = 0; i + 1 < segments.size(); ++i)
        {
            const KeyView& segment = segments[i];
            BSet* next = set->findSet(segment.text, segment.length);
            if (next == nullptr && create)
                next = &set->editSet(segment.key());
            if (next == nullptr)
                return nullptr;
            set = next;
        }
        return set;
    }

    void notify(const ID& uri)
    {
        // Listeners are copied under their own lock and called after it is released, so a listener
        // may add or remove listeners or read data; one removed after the copy is still called for
        // this change.
        std::vector<Listener> toCall;
        {
            std::lock_guard<std::mutex> lock(listenerMutex);
            for (const auto& [handle, listener] : listeners)
                toCall.push_back(listener);
        }
        for (const Listener& listener : toCall)
            listener(uri);
    }

    mutable std::mutex mutex;
    BSet root;

    std::mutex listenerMutex;
    std::map<int, Listener> listeners;
    // Handles start at 1 and only grow, so 0 never names a listener and addListener uses it to
    // report an empty one.
    int nextListener = 1;
};

const wchar_t* const CDataManager::componentID = L"tessel:DM?DataManager";

CDataManager::CDataManager() : CComponent_Thread_NoRef(ID(componentID)), m_impl(std::make_unique<Impl>())
{
}

CDataManager::~CDataManager() = default;

// The manager takes ownership; the returned pointer is only for the caller and is null when
// registerComponent returns nonzero. The lambda wraps a served component in a PDataManager proxy.
CDataManager* CDataManager::registerWith(IComponentManager& manager)
{
    auto component = std::make_unique<CDataManager>();
    CDataManager* registered = component.get();
    const int result =
        manager.registerComponent(std::move(component), [](IComponent* served) { return new PDataManager(served); });
    return result == 0 ? registered : nullptr;
}

int CDataManager::createData(const ID& uri, const BData& value)
{
    // Segments are computed first because the empty check needs them; "data:" has none and is
    // refused.
    const Segments segments = segmentsOf(uri);
    if (!isDataUri(uri) || segments.empty())
    {
        logNotDataUri("createData", uri);
        return eNOT_A_DATA_URI;
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Missing or non-set intermediate steps become sets; set() clones `value` and replaces
        // whatever the last key held, a set included.
        m_impl->parentOf(segments, true)->set(segments.back().key(), value);
    }
    // Listeners run only after the data lock is released.
    m_impl->notify(uri);
    return eOK;
}

int CDataManager::createData(const ID& uri, BSet&& value)
{
    const Segments segments = segmentsOf(uri);
    if (!isDataUri(uri) || segments.empty())
    {
        logNotDataUri("createData", uri);
        return eNOT_A_DATA_URI;
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        BSet* parent = m_impl->parentOf(segments, true);
        const KeyView& last = segments.back();
        // A set already there takes the new content in place, keeping its own storage.
        BSet* existing = parent->findSet(last.text, last.length);
        if (existing != nullptr)
            *existing = std::move(value);
        else
            parent->setSet(last.key(), std::move(value));
    }
    m_impl->notify(uri);
    return eOK;
}

int CDataManager::setData(const ID& uri, const BData& value)
{
    const Segments segments = segmentsOf(uri);
    if (!isDataUri(uri) || segments.empty())
    {
        logNotDataUri("setData", uri);
        return eNOT_A_DATA_URI;
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Unlike createData, nothing is made: a missing step or a missing last key returns
        // eNO_SUCH_DATA and notifies no one.
        BSet* parent = m_impl->parentOf(segments, false);
        const ACE_WString key = segments.back().key();
        if (parent == nullptr || parent->find(key) == nullptr)
            return eNO_SUCH_DATA;
        parent->set(key, value);
    }
    m_impl->notify(uri);
    return eOK;
}

int CDataManager::getData(const ID& uri, BData& value) const
{
    // A false result from assign, meaning `value` cannot take the stored kind, becomes
    // eWRONG_TYPE.
    return m_impl->read(uri, [&value](const BData& found) { return value.assign(found); });
}

int CDataManager::visitValues(const ID& uri, const ValueVisitor& visit) const
{
    if (!isDataUri(uri))
    {
        logNotDataUri("visitValues", uri);
        return eNOT_A_DATA_URI;
    }
    return m_impl->withSet(segmentsOf(uri), [&visit](const BSet& set) {
        // Only direct scalar children are visited, in the set's order; nested sets are skipped,
        // and the visitor runs under the data lock.
        for (int i = 0; i < set.size(); ++i)
        {
            const BData& value = set.valueAt(i);
            if (value.type() != BData::eSET)
                visit(set.keyAt(i), value);
        }
    });
}

int CDataManager::readSet(const ID& uri, const SetReader& read) const
{
    if (!isDataUri(uri))
    {
        logNotDataUri("readSet", uri);
        return eNOT_A_DATA_URI;
    }
    // `read` sees the stored set itself under the lock; a reference kept past the call is no
    // longer guarded by it.
    return m_impl->withSet(segmentsOf(uri), read);
}

int CDataManager::setBool(const ID& uri, bool value)
{
    // Goes through createData, so a missing path is created rather than refused as setData would.
    return createData(uri, BBool(value));
}

int CDataManager::getBool(const ID& uri, bool& value) const
{
    BBool read;
    const int result = getData(uri, read);
    // `value` is written only on eOK and keeps its old content otherwise.
    if (result == eOK)
        value = read.value();
    return result;
}

int CDataManager::setString(const ID& uri, const ACE_WString& value)
{
    // Like setBool, this creates the path when it is missing.
    return createData(uri, BString(value));
}

int CDataManager::getString(const ID& uri, ACE_WString& value) const
{
    // Copied once, straight from the stored value.
    return m_impl->read(uri, [&value](const BData& found) {
        if (found.type() != BData::eSTRING)
            return false;
        value = static_cast<const BString&>(found).value();
        return true;
    });
}

int CDataManager::removeData(const ID& uri)
{
    const Segments segments = segmentsOf(uri);
    if (!isDataUri(uri) || segments.empty())
    {
        logNotDataUri("removeData", uri);
        return eNOT_A_DATA_URI;
    }
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        BSet* parent = m_impl->parentOf(segments, false);
        // remove reports eNO_SUCH_KEY for an absent key, which maps to eNO_SUCH_DATA here.
        if (parent == nullptr || parent->remove(segments.back().key()) != BSet::eOK)
            return eNO_SUCH_DATA;
    }
    m_impl->notify(uri);
    return eOK;
}

bool CDataManager::preload(const ACE_WString& path, const ID& rootUri)
{
    if (!isDataUri(rootUri))
    {
        logNotDataUri("preload", rootUri);
        return false;
    }
    BSet loaded;
    // The file is read before taking the lock, so the tree stays readable during the load, and a
    // failure changes nothing.
    if (!loaded.load(path))
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, 0, "[CDataManager::preload()] cannot read '%S'",
                                          path.c_str());
        return false;
    }
    const Segments segments = segmentsOf(rootUri);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        BSet* target = &m_impl->root;
        // An empty path merges into the root; otherwise editSet makes the target set, replacing a
        // scalar at the last segment.
        if (!segments.empty())
            target = &m_impl->parentOf(segments, true)->editSet(segments.back().key());
        merge(*target, loaded);
    }
    // Listeners get one call with the root identifier, not one call per merged key.
    m_impl->notify(rootUri);
    return true;
}

int CDataManager::addListener(Listener listener)
{
    // An empty function is refused with handle 0.
    if (!listener)
        return 0;
    std::lock_guard<std::mutex> lock(m_impl->listenerMutex);
    const int handle = m_impl->nextListener++;
    m_impl->listeners.emplace(handle, std::move(listener));
    return handle;
}

void CDataManager::removeListener(int handle)
{
    std::lock_guard<std::mutex> lock(m_impl->listenerMutex);
    // Erasing an unknown handle does nothing.
    m_impl->listeners.erase(handle);
}
