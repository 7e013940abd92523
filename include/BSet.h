#pragma once

#include "BData.h"
#include "StringSet.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A keyed set of typed values and nested sets with value semantics. Keys keep the order in
// which they were first inserted; writing an existing key replaces its value in place.
//
// Typed reads return 0 on success, eNO_SUCH_KEY for a missing key and eWRONG_TYPE for a
// value of another type; on failure the output is left untouched.
class TESSEL_EXPORT BSet : public BData
{
public:
    enum Error
    {
        eOK = 0,
        eNO_SUCH_KEY = 1,
        eWRONG_TYPE = 2
    };

    explicit BSet(int sizeHint = 10);
    BSet(const BSet& other);
    BSet& operator=(const BSet& other);
    BSet(BSet&& other) noexcept;
    BSet& operator=(BSet&& other) noexcept;
    ~BSet() override;

    Type type() const override;
    std::unique_ptr<BData> clone() const override;
    bool assign(const BData& other) override;
    bool equals(const BData& other) const override;

    int size() const;
    bool isEmpty() const;
    bool contains(const ACE_WString& key) const;
    StringSet getAllKeys() const;
    void clear();
    // 0 on success, eNO_SUCH_KEY when absent.
    int remove(const ACE_WString& key);

    // Copies the value under `key` into `value`, which must be of the same kind.
    int get(const ACE_WString& key, BData& value) const;
    // The value under `key`, or null. A string, number or flag read in place is valid until the
    // set next changes; a nested set, until it is replaced or removed.
    const BData* find(const ACE_WString& key) const;
    // The nested set under `key`, read in place; null when absent or of another kind.
    const BSet* findSet(const ACE_WString& key) const;
    BSet* findSet(const ACE_WString& key);
    // The same, with the key given as `length` characters (no terminating NUL needed).
    const BData* find(const wchar_t* key, std::size_t length) const;
    const BSet* findSet(const wchar_t* key, std::size_t length) const;
    BSet* findSet(const wchar_t* key, std::size_t length);
    // Stores a copy of `value` under `key`. 0 on success.
    int set(const ACE_WString& key, const BData& value);
    // Stores `value` under `key`, taking ownership (no copy). 0 on success; eWRONG_TYPE for null.
    int put(const ACE_WString& key, std::unique_ptr<BData> value);
    // Moves `value` in under `key`: a string (handing over its text), number or flag is kept in
    // the set's own entry, a set as setSet(BSet&&) keeps it. `value` must not belong to this set.
    int put(const ACE_WString& key, BData&& value);

    int getString(const ACE_WString& key, ACE_WString& value) const;
    int setString(const ACE_WString& key, const ACE_WString& value);
    int getInt(const ACE_WString& key, long& value) const;
    int setInt(const ACE_WString& key, long value);
    int getBool(const ACE_WString& key, bool& value) const;
    int setBool(const ACE_WString& key, bool value);
    int getDouble(const ACE_WString& key, double& value) const;
    int setDouble(const ACE_WString& key, double value);
    int getSet(const ACE_WString& key, BSet& value) const;
    int setSet(const ACE_WString& key, const BSet& value);
    // Moves `value` in under `key` without copying it; `value` is left empty. 0 on success.
    int setSet(const ACE_WString& key, BSet&& value);
    // The nested set under `key`, to be changed in place. A missing key or a value of another
    // kind is first replaced, at its place, by an empty set.
    BSet& editSet(const ACE_WString& key);

    // Ordered access, for walking a set without copying it. Out of range gives an empty key
    // and an empty string value. A key read this way is valid until the set next changes, and a
    // value as long as one read with find.
    const ACE_WString& keyAt(int index) const;
    const BData& valueAt(int index) const;

private:
    friend class XmlSetCodec;

    // Sets from this size on keep a hash index; smaller ones are searched in order.
    static constexpr std::size_t kIndexFrom = 16;

    struct Entry
    {
        // Keys of up to this many characters are kept in the entry itself, `key` referring to
        // them; longer keys own their text.
        static constexpr std::size_t kInlineKey = 15;
        // Room for a string, number or flag made by the set itself, kept in the entry; other
        // values (sets, and values handed over as objects) live on the heap.
        static constexpr std::size_t kInlineValue = 48;

        // Takes ownership of `value`.
        Entry(const wchar_t* keyText, std::size_t length, std::unique_ptr<BData> value);
        // Moves in `scalar`, a BString, BInt, BBool or BDouble, keeping it in the entry.
        Entry(const wchar_t* keyText, std::size_t length, BData&& scalar);
        // A string of the `textLength` characters at `text`, made in the entry.
        Entry(const wchar_t* keyText, std::size_t length, const wchar_t* text, std::size_t textLength);
        // A copy of `other`, key and value.
        explicit Entry(const Entry& other);
        Entry(Entry&& other) noexcept;
        Entry& operator=(Entry&& other) noexcept;
        Entry& operator=(const Entry&) = delete;
        ~Entry();

        bool hasInlineKey() const;
        // Copies a key of at most kInlineKey characters, held elsewhere, into the entry.
        void setInlineKey(const wchar_t* keyText, std::size_t length);
        bool hasInlineValue() const;
        // Replaces the value: with `newValue`, or with `scalar` moved into the entry.
        void store(std::unique_ptr<BData> newValue);
        void store(BData&& scalar);
        // Destroys the value, leaving none.
        void releaseValue();
        // Takes over the key and value of `other`, replacing this entry's own.
        void takeFrom(Entry& other) noexcept;

        wchar_t inlineKey[kInlineKey + 1];
        ACE_WString key;
        alignas(8) unsigned char inlineValue[kInlineValue];
        std::unique_ptr<BData> owned;
        // The value: in inlineValue, or owned.
        BData* value = nullptr;
    };

    static std::size_t hashKey(const wchar_t* key, std::size_t length);
    int indexOf(const ACE_WString& key) const;
    // Position of the key, or -1. `hash` is set when the set is indexed, for a following append.
    int lookUp(const wchar_t* key, std::size_t length, std::size_t& hash) const;
    // Appends a key known to be absent, copying its `length` characters; `hash` from lookUp.
    void append(const wchar_t* key, std::size_t length, std::unique_ptr<BData> value, std::size_t hash);
    // The same for a scalar moved in, as Entry takes it.
    void append(const wchar_t* key, std::size_t length, BData&& scalar, std::size_t hash);
    // The same for a string of `textLength` characters at `text`, copied.
    void append(const wchar_t* key, std::size_t length, const wchar_t* text, std::size_t textLength, std::size_t hash);
    // Stores `value` (an owned object, or a scalar to move into the entry) under `key`, at the
    // key's place or appended.
    template <typename Value>
    void place(const ACE_WString& key, Value&& value);
    // Enters the last entry, just appended, into the index.
    void indexLast(std::size_t hash);
    void insertIntoIndex(int position, std::size_t hash);
    // Stores `value` as a `Kind` under `key`.
    template <typename Kind, typename Value>
    int writeTyped(const ACE_WString& key, const Value& value);
    void rebuildIndex();

    std::vector<Entry> m_entries;
    // Open-addressed table of positions in m_entries (-1 free), empty below kIndexFrom entries.
    std::vector<int> m_index;
};
