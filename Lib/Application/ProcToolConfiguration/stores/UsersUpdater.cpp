/*
 * Keeps a file of up to 20 users, plus App2App connection settings, in a BSet for reading, editing
 * and saving back to the same path. Users live in the "users" set under slot keys "user1" to
 * "user20", each with name, address and telephone strings; a slot whose name is empty or "0" is
 * free. m_userCount caches how many slots in a row are used, starting from user1. load computes
 * it, addUser appends at slot m_userCount + 1 and extends it, and removeAllUsers resets it. Most
 * operations pass through enter and refuse to work until load has succeeded.
 */
#include "UsersUpdater.h"

#include "BString.h"
#include "StringUtilities.h"
#include "TesselLog_Static.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace
{
const char* const kComponent = "ProcToolConfiguration";
const char* const kFile = "ProcToolConfiguration.dll";
const char* const kClass = "UsersUpdater";

// Number of user slots: numbered 1 to 20 in the keys and 0 to 19 in the index-based getters.
const unsigned int kMaxUserCount = 20;

const wchar_t* const kActivation = L"activation";
const wchar_t* const kUsers = L"users";
const wchar_t* const kName = L"name";
const wchar_t* const kAddress = L"address";
const wchar_t* const kTelephone = L"telephone";
// Marks a free slot. removeAllUsers writes it into every field, and isUsedName treats a name equal
// to it as unused.
const wchar_t* const kFreeSlot = L"0";
const wchar_t* const kApp2App = L"App2App";
const wchar_t* const kPort = L"Port";
const wchar_t* const kIP = L"IP";
const wchar_t* const kNumRetries = L"NumRetries";
const wchar_t* const kTimeout = L"Timeout";
const wchar_t* const kRequestAttributes = L"RequestAttributes";
const wchar_t* const kApplication = L"application";
const wchar_t* const kService = L"service";
const wchar_t* const kDealerId = L"dealerId";

const wchar_t* const kAddUserPrefix =
    L"[bool UsersUpdater::addUser(const ACE_WString&, const ACE_WString&, const ACE_WString&)]";
const wchar_t* const kDoesUserExistPrefix = L"[bool UsersUpdater::doesUserExist(const ACE_WString&)]";

void trace(const wchar_t* message)
{
    TesselLog_Static::logTrace_static(kComponent, kFile, kClass, message);
}

void warn(const wchar_t* prefix, const wchar_t* text)
{
    ACE_WString message(prefix);
    message += text;
    TesselLog_Static::logWarning_static(kComponent, kFile, kClass, message.c_str());
}

void traceStarted(const wchar_t* prefix)
{
    // Built on the stack, and only when the level records it: the prefixes are short literals
    // of this file.
    if (!TesselLog_Static::isRecorded_static(TesselLog_Static::eTRACE))
        return;
    static const wchar_t kStarted[] = L": Method started.";
    wchar_t message[256];
    // Clipped so that prefix, suffix and terminator fit. With 256 places and 18 taken by the
    // suffix with its terminator, at most 238 characters of prefix are kept.
    const std::size_t length = std::min(std::wcslen(prefix), std::size(message) - std::size(kStarted));
    std::wmemcpy(message, prefix, length);
    // Copies the terminator too, since the size of kStarted counts it.
    std::wmemcpy(message + length, kStarted, std::size(kStarted));
    trace(message);
}

// The operations' common entry: trace, then whether the store may be used.
bool enter(bool loaded, const wchar_t* prefix)
{
    traceStarted(prefix);
    if (!loaded)
        warn(prefix, L": File not loaded");
    return loaded;
}

// The keys of the users list and of its slots' fields, referring to their literals; made once.
struct ListKeys
{
    ACE_WString users = StringUtilities::view(kUsers);
    ACE_WString name = StringUtilities::view(kName);
    ACE_WString address = StringUtilities::view(kAddress);
    ACE_WString telephone = StringUtilities::view(kTelephone);
};

// Built on first use and kept for the program's life, so the key objects are not remade on every
// lookup.
const ListKeys& listKeys()
{
    static const ListKeys keys;
    return keys;
}

// "user" followed by the slot number in decimal, written into `text`; returns its length.
std::size_t writeSlotKey(unsigned int slot, wchar_t (&text)[16])
{
    // Digits are produced lowest first and copied back in reverse. Slot 12 gives '2' then '1',
    // text becomes "user12" and 6 is returned. No terminator is written; a 32-bit slot needs at
    // most 10 digits, so at most 14 places are used.
    wchar_t digits[12];
    std::size_t count = 0;
    do
    {
        digits[count++] = static_cast<wchar_t>(L'0' + slot % 10);
        slot /= 10;
    } while (slot != 0);
    std::wmemcpy(text, L"user", 4);
    std::size_t length = 4;
    while (count > 0)
        text[length++] = digits[--count];
    return length;
}

// The slot's key, referring to `text`.
ACE_WString slotKey(unsigned int slot, wchar_t (&text)[16])
{
    const std::size_t length = writeSlotKey(slot, text);
    // With release false, the ACE string points into text without copying, so text must outlive
    // the key. Callers keep text in the same scope as the lookup.
    return ACE_WString(text, length, nullptr, false);
}

ACE_WString readString(const BSet* set, const wchar_t* key)
{
    ACE_WString value;
    // Empty when the set is null, the key is missing or its entry is not a string.
    const BData* found = set != nullptr ? set->find(key, std::wcslen(key)) : nullptr;
    if (found != nullptr && found->type() == BData::eSTRING)
        value = static_cast<const BString*>(found)->value();
    return value;
}

// A field of slot number `slot` (1 to 20); empty when the slot or the field is missing.
ACE_WString readSlotField(const BSet& content, unsigned int slot, const wchar_t* field)
{
    const BSet* users = content.findSet(listKeys().users);
    if (users == nullptr)
        return ACE_WString();
    wchar_t text[16];
    const std::size_t length = writeSlotKey(slot, text);
    // Uses the length-based lookup, so the unterminated key in text is enough.
    return readString(users->findSet(text, length), field);
}

bool isUsedName(const ACE_WString& name)
{
    // Free means empty or exactly "0"; "00" or "0a" count as used names.
    return name.length() != 0 && !(name.length() == 1 && name[0] == kFreeSlot[0]);
}

// The number of consecutive used slots from slot `from` + 1 on, plus `from`.
unsigned int countUsedSlots(const BSet& content, unsigned int from)
{
    // Counting stops at 20 and at the first slot that is missing, has no string name or is free.
    // Example: from 0, with user1 and user2 named and user3 named "0", the result is 2. From 3,
    // with user4 and user5 used, it is 5.
    const BSet* users = content.findSet(listKeys().users);
    unsigned int count = from;
    if (users == nullptr)
        return count;
    const ACE_WString& nameKey = listKeys().name;
    while (count < kMaxUserCount)
    {
        wchar_t text[16];
        const BSet* slot = users->findSet(slotKey(count + 1, text));
        const BData* name = slot != nullptr ? slot->find(nameKey) : nullptr;
        if (name == nullptr || name->type() != BData::eSTRING ||
            !isUsedName(static_cast<const BString*>(name)->value()))
            break;
        ++count;
    }
    return count;
}
}

// m_userCount stays 0 until load counts the used slots.
UsersUpdater::UsersUpdater(const ACE_WString& path) : m_path(path), m_content(10), m_loaded(false), m_userCount(0)
{
    trace(L"[UsersUpdater::UsersUpdater(const ACE_WString&)]: Constructor started.");
}

UsersUpdater::UsersUpdater(const UsersUpdater& other) = default;

UsersUpdater& UsersUpdater::operator=(const UsersUpdater& other) = default;

UsersUpdater::~UsersUpdater()
{
    trace(L"[UsersUpdater::~UsersUpdater()]: Destructor started.");
}

bool UsersUpdater::isLoaded()
{
    traceStarted(L"[bool UsersUpdater::isLoaded()]");
    return m_loaded;
}

bool UsersUpdater::load()
{
    traceStarted(L"[bool UsersUpdater::load()]");
    if (m_loaded)
    {
        warn(L"[bool UsersUpdater::load()]", L": File already loaded");
        return true;
    }
    // Read into a fresh set so the content is exactly the file's, also on reload.
    BSet fromFile(10);
    // On failure m_content keeps what it held and m_loaded stays false.
    m_loaded = fromFile.load(m_path);
    if (!m_loaded)
        return false;
    m_content = std::move(fromFile);
    // Counts from slot 1, so used slots after the first free one are not counted.
    m_userCount = countUsedSlots(m_content, 0);

    // Defaults are added only when the whole App2App set is absent; an existing set that lacks
    // some keys is left as it is.
    if (m_content.findSet(StringUtilities::view(kApp2App)) == nullptr)
    {
        BSet requestAttributes(10);
        requestAttributes.setString(kApplication, L"vexa");
        requestAttributes.setString(kService, L"sfd");
        BSet defaults(10);
        defaults.setInt(kNumRetries, 3);
        defaults.setDouble(kTimeout, 3.0);
        defaults.setSet(kRequestAttributes, std::move(requestAttributes));
        m_content.setSet(kApp2App, std::move(defaults));
    }
    return m_loaded;
}

// Clearing the flag makes load read the file again, which drops unsaved edits when the read
// succeeds.
bool UsersUpdater::reload()
{
    m_loaded = false;
    return load();
}

bool UsersUpdater::save()
{
    std::string written;
    return save(written);
}

bool UsersUpdater::save(std::string& written)
{
    written.clear();
    if (!enter(m_loaded, L"[bool UsersUpdater::save()]"))
        return false;
    return m_content.save(m_path, false, written);
}

unsigned int UsersUpdater::getMaxUserCount()
{
    traceStarted(L"[unsigned int UsersUpdater::getMaxUserCount()]");
    return kMaxUserCount;
}

unsigned int UsersUpdater::getUserCount()
{
    if (!enter(m_loaded, L"[unsigned int UsersUpdater::getUserCount()]"))
        return 0;
    return m_userCount;
}

const ACE_WString UsersUpdater::getUserName(unsigned int index)
{
    const wchar_t* prefix = L"[const ACE_WString UsersUpdater::getUserName(unsigned int)]";
    if (!enter(m_loaded, prefix))
        return ACE_WString();
    // Checked against the 20 slots, not against m_userCount, so slots after the counted run can be
    // read as well; index 0 reads user1.
    if (index >= kMaxUserCount)
    {
        warn(prefix, L": Index out of range");
        return ACE_WString();
    }
    return readSlotField(m_content, index + 1, kName);
}

const ACE_WString UsersUpdater::getUserAddress(unsigned int index)
{
    const wchar_t* prefix = L"[const ACE_WString UsersUpdater::getUserAddress(unsigned int)]";
    if (!enter(m_loaded, prefix))
        return ACE_WString();
    if (index >= kMaxUserCount)
    {
        warn(prefix, L": Index out of range");
        return ACE_WString();
    }
    return readSlotField(m_content, index + 1, kAddress);
}

const ACE_WString UsersUpdater::getUserPhone(unsigned int index)
{
    const wchar_t* prefix = L"[const ACE_WString UsersUpdater::getUserPhone(unsigned int)]";
    if (!enter(m_loaded, prefix))
        return ACE_WString();
    if (index >= kMaxUserCount)
    {
        warn(prefix, L": Index out of range");
        return ACE_WString();
    }
    return readSlotField(m_content, index + 1, kTelephone);
}

bool UsersUpdater::addUser(const ACE_WString& name, const ACE_WString& address, const ACE_WString& phone)
{
    if (!enter(m_loaded, kAddUserPrefix))
        return false;
    // Only the name is required: users without address or telephone are kept.
    if (name.length() == 0)
    {
        warn(kAddUserPrefix, L": Empty Name, Address or Phone");
        return false;
    }
    // getUserCount passes through enter again and traces a second time.
    const unsigned int count = getUserCount();
    if (count >= kMaxUserCount)
    {
        warn(kAddUserPrefix, L": Max user count reached");
        return false;
    }
    wchar_t text[16];
    const ListKeys& keys = listKeys();
    // The new user goes into slot count + 1, the first free slot after the counted run.
    BSet& slot = m_content.editSet(keys.users).editSet(slotKey(count + 1, text));
    slot.setString(keys.name, name);
    slot.setString(keys.address, address);
    slot.setString(keys.telephone, phone);
    // Filling a gap joins the used slots after it.
    if (isUsedName(name))
        m_userCount = countUsedSlots(m_content, count + 1);
    return true;
}

bool UsersUpdater::removeAllUsers()
{
    if (!enter(m_loaded, L"[bool UsersUpdater::removeAllUsers()]"))
        return false;
    const ListKeys& keys = listKeys();
    BSet& users = m_content.editSet(keys.users);
    const ACE_WString freeMark(kFreeSlot);
    // All 20 slots are overwritten with "0" in every field rather than removed, so each one keeps
    // its key.
    for (unsigned int number = 1; number <= kMaxUserCount; ++number)
    {
        wchar_t text[16];
        BSet& slot = users.editSet(slotKey(number, text));
        slot.setString(keys.name, freeMark);
        slot.setString(keys.address, freeMark);
        slot.setString(keys.telephone, freeMark);
    }
    m_userCount = 0;
    return true;
}

bool UsersUpdater::doesUserExist(const ACE_WString& name)
{
    if (!enter(m_loaded, kDoesUserExistPrefix))
        return false;
    if (name.length() == 0)
    {
        warn(kDoesUserExistPrefix, L": Empty UserName ");
        return false;
    }
    const BSet* users = m_content.findSet(listKeys().users);
    if (users == nullptr)
        return false;
    // Scans every slot, not only the counted ones, and compares names exactly.
    for (unsigned int slot = 1; slot <= kMaxUserCount; ++slot)
    {
        wchar_t text[16];
        if (readString(users->findSet(slotKey(slot, text)), kName) == name)
            return true;
    }
    return false;
}

bool UsersUpdater::isActivated()
{
    if (!enter(m_loaded, L"[bool UsersUpdater::isActivated()]"))
        return false;
    const ACE_WString value = readString(&m_content, kActivation);
    // Activation is kept as text; activate writes "1" or "0".
    return StringUtilities::toInt(value.c_str()) != 0;
}

bool UsersUpdater::activate(bool on)
{
    if (!enter(m_loaded, L"[bool UsersUpdater::activate(bool)]"))
        return false;
    m_content.setString(kActivation, on ? L"1" : L"0");
    return true;
}

bool UsersUpdater::setApp2AppParams(const ACE_WString& port, const ACE_WString& ip, const ACE_WString& dealerId)
{
    if (!enter(m_loaded,
               L"[bool UsersUpdater::setApp2AppParams(const ACE_WString&, const ACE_WString&, const ACE_WString&)]"))
        return false;
    BSet& app2App = m_content.editSet(kApp2App);
    app2App.setString(kPort, port);
    app2App.setString(kIP, ip);
    // The dealer id goes into the RequestAttributes set inside App2App, next to the defaults that
    // load may have put there.
    app2App.editSet(kRequestAttributes).setString(kDealerId, dealerId);
    return true;
}

const ACE_WString UsersUpdater::getApp2AppPort()
{
    if (!enter(m_loaded, L"[const ACE_WString UsersUpdater::getApp2AppPort()]"))
        return ACE_WString();
    return readString(m_content.findSet(StringUtilities::view(kApp2App)), kPort);
}

const ACE_WString UsersUpdater::getApp2AppIP()
{
    if (!enter(m_loaded, L"[const ACE_WString UsersUpdater::getApp2AppIP()]"))
        return ACE_WString();
    return readString(m_content.findSet(StringUtilities::view(kApp2App)), kIP);
}

const ACE_WString UsersUpdater::getApp2AppDealerID()
{
    if (!enter(m_loaded, L"[const ACE_WString UsersUpdater::getApp2AppDealerID()]"))
        return ACE_WString();
    // Reads two levels down, App2App and then RequestAttributes; if either is missing, the result
    // is an empty string.
    const BSet* app2App = m_content.findSet(StringUtilities::view(kApp2App));
    if (app2App == nullptr)
        return ACE_WString();
    return readString(app2App->findSet(StringUtilities::view(kRequestAttributes)), kDealerId);
}

long UsersUpdater::getApp2AppNumRetries()
{
    if (!enter(m_loaded, L"[long UsersUpdater::getApp2AppNumRetries()]"))
        return -1;
    // Stays -1 unless the App2App set exists and getInt writes a value.
    long value = -1;
    if (const BSet* app2App = m_content.findSet(StringUtilities::view(kApp2App)))
        app2App->getInt(kNumRetries, value);
    return value;
}

double UsersUpdater::getApp2AppTimeout()
{
    if (!enter(m_loaded, L"[double UsersUpdater::getApp2AppTimeout()]"))
        return -1.0;
    // Stays -1.0 unless the App2App set exists and getDouble writes a value.
    double value = -1.0;
    if (const BSet* app2App = m_content.findSet(StringUtilities::view(kApp2App)))
        app2App->getDouble(kTimeout, value);
    return value;
}

// Copies the RequestAttributes set out of App2App, or returns an empty set. Unlike the other
// getters, it does not check whether the file was loaded.
BSet UsersUpdater::getApp2AppReqAttrs()
{
    trace(L"[BSet UsersUpdater::getApp2AppReqAttrs()]: Method started.");
    BSet requestAttributes(10);
    if (const BSet* app2App = m_content.findSet(StringUtilities::view(kApp2App)))
        app2App->getSet(kRequestAttributes, requestAttributes);
    return requestAttributes;
}
