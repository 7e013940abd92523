/*
 * Keeps the list of diagnostic-sheet users as a set in the data manager and edits it through a
 * dialog. Construction loads the users from the file store and publishes them at the user-set URI
 * as entries keyed User#0, User#1 and so on, with no gaps, each holding name, phone and address
 * strings. The add, modify and delete handlers each read that set, fill the edit dialog or ask a
 * question, and write the whole set back. The entry at list position i is always User#i, and
 * populateForbiddenList, findKeyForUser and the delete shift all depend on that rule.
 */
#include "UsersCommand.h"

#include "BDataUtilities.h"
#include "BSet.h"
#include "BString.h"
#include "Dialog_EditDiagUserInfo.h"
#include "ID.h"
#include "PBText.h"
#include "PMessageBoxManager.h"
#include "SafeWidgetDecorator.h"
#include "StringUtilities.h"
#include "TesselLog_Static.h"
#include "UsersUpdater.h"

#include <QLineEdit>

#include <memory>
#include <string>
#include <utility>

namespace
{
const char* const kComponent = "ProcToolConfiguration";
const char* const kFile = "ProcToolConfiguration.dll";
const char* const kClass = "UsersCommand";

const wchar_t* const kDataManagerID = L"tessel:DM?DataManager";
const wchar_t* const kBTextID = L"tessel:BText?BText";
const wchar_t* const kMessageBoxManagerID = L"tessel:Navigation?MessageBoxManager";

const wchar_t* const kUserSetUri = L"data:/Auto/SystemMenu/Users/UserSet";
const wchar_t* const kUsersFileUri = L"data:/Configuration/DoC/FicheDiagnostic/FicheDiagParamsFileName";
const wchar_t* const kUsersFileDefault = L"../../Data/User/FicheDiagParams.xml";
const wchar_t* const kWorkshopPhoneUri = L"data:/Auto/SystemMenu/PhoneNumberEdit";

const wchar_t* const kUserKeyPrefix = L"User#";
// Length of kUserKeyPrefix; onDeleteClicked cuts this many characters off a key to get its index.
const size_t kUserKeyPrefixLength = 5;
// onAddClicked refuses to add once the set holds this many entries or more.
const int kMaxUsers = 20;

// Catalogue numbers of the texts and their defaults.
const int kTitleText = 969;
const wchar_t* const kTitleDefault = L"Properties";
const int kFullText = 986;
const wchar_t* const kFullDefault = L"The maximum number of users has been reached!";
const int kOkText = 19009;
const wchar_t* const kOkDefault = L"OK";
const int kQuestionText = 985;
const wchar_t* const kQuestionDefault = L"Do you really want to remove the user? ";
const int kYesText = 4531;
const wchar_t* const kYesDefault = L"YES";
const int kNoText = 4532;
const wchar_t* const kNoDefault = L"NO";

// Kinds passed to showMessageBox: a yes/no question for a removal, and a one-button notice when
// the set is full.
const int kQuestionKind = 1;
const int kNoticeKind = 2;

void trace(const wchar_t* message)
{
    TesselLog_Static::logTrace_static(kComponent, kFile, kClass, message);
}

void warning(const wchar_t* message)
{
    TesselLog_Static::logWarning_static(kComponent, kFile, kClass, message);
}

// Exact conversions: every character survives, whatever its code.
ACE_WString toWide(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    return ACE_WString(wide.c_str(), wide.size());
}

QString toQString(const ACE_WString& text)
{
    return QString::fromWCharArray(text.c_str(), static_cast<qsizetype>(text.length()));
}

// "User#<index>" for an index from 0.
ACE_WString userKey(int index)
{
    return StringUtilities::withNumber(kUserKeyPrefix, static_cast<unsigned int>(index));
}

// The text with catalogue number `number` from the text component, or defaultText when it has
// none.
QString translated(PBText& text, int number, const wchar_t* defaultText)
{
    return toQString(text.getText(number, ACE_WString(defaultText)));
}

// The "name" of the entry of `index`; empty when the entry or its name is missing.
ACE_WString nameAt(const BSet& users, int index)
{
    ACE_WString name;
    StringUtilities::NumberBuffer key;
    if (const BSet* entry =
            users.findSet(StringUtilities::withNumber(kUserKeyPrefix, static_cast<unsigned int>(index), key)))
        entry->getString(L"name", name);
    return name;
}
}

// The data manager is acquired before createDMUsersData, which needs it; the set is published
// once, when the command is built.
UsersCommand::UsersCommand(const QString& commandID) : WidgetCommandBase(commandID), m_dataManager()
{
    m_dataManager.acquire(ID(kDataManagerID));
    trace(L"[UsersCommand::UsersCommand] : Constructor started.");
    createDMUsersData();
}

UsersCommand::~UsersCommand()
{
    trace(L"[UsersCommand::~UsersCommand] : Destructor started.");
    m_dataManager.giveBack();
}

bool UsersCommand::init()
{
    return true;
}

void UsersCommand::createDMUsersData()
{
    trace(L"[UsersCommand::createDMUsersData] : Method started.");
    if (!m_dataManager.isAvailable())
        return;

    // The path starts as the default file and is handed to getString, which may replace it with
    // the configured file name.
    ACE_WString path(kUsersFileDefault);
    m_dataManager->getString(ID(kUsersFileUri), path);

    UsersUpdater store(path);
    BSet users(10);
    // A store that fails to load still reaches createData, which then publishes an empty set.
    if (store.load())
    {
        // The store's copies become the values.
        const auto valueOf = [](ACE_WString& text) {
            BString value;
            value.swap(text);
            return value;
        };
        const ACE_WString nameKey = StringUtilities::view(L"name");
        const ACE_WString phoneKey = StringUtilities::view(L"phone");
        const ACE_WString addressKey = StringUtilities::view(L"address");
        // Every used slot, in slot order, also past a free one; the keys have no gaps.
        int published = 0;
        for (unsigned int slot = 0; slot < store.getMaxUserCount(); ++slot)
        {
            ACE_WString name = store.getUserName(slot);
            // A slot with an empty name or the name "0" counts as free. Example: slots 0 Ann, 1
            // free and 2 Bob give User#0 Ann and User#1 Bob.
            if (name.is_empty() || name == L"0")
                continue;
            ACE_WString phone = store.getUserPhone(slot);
            ACE_WString address = store.getUserAddress(slot);
            auto entry = std::make_unique<BSet>(3);
            entry->put(nameKey, valueOf(name));
            entry->put(phoneKey, valueOf(phone));
            entry->put(addressKey, valueOf(address));
            StringUtilities::NumberBuffer key;
            users.put(StringUtilities::withNumber(kUserKeyPrefix, static_cast<unsigned int>(published++), key),
                      std::move(entry));
        }
    }
    // Called even when the store failed, so the URI holds a set whenever the data manager is
    // available.
    m_dataManager->createData(ID(kUserSetUri), std::move(users));
}

// Appends the name of each entry from User#0 to User#(size-1); an index with no entry adds an
// empty name.
void UsersCommand::populateForbiddenList(const BSet& users, QStringList& names)
{
    trace(L"[UsersCommand::populateForbiddenList] : Method started.");
    const int count = users.size();
    for (int i = 0; i < count; ++i)
        names.append(toQString(nameAt(users, i)));
}

// Gives the key of the first entry whose name equals `name`, reading the set afresh; with no match
// it gives User#<count>, the next free key. Example: with names Ann and Bob, Bob gives User#1 and
// Cid gives User#2. Without a data manager the set is empty and every name gives User#0.
void UsersCommand::findKeyForUser(const QString& name, ACE_WString& key)
{
    trace(L"[UsersCommand::findKeyForUser] : Method started.");
    BSet users(10);
    if (m_dataManager.isAvailable())
        m_dataManager->getData(ID(kUserSetUri), users);
    const int count = users.size();
    for (int i = 0; i < count; ++i)
    {
        if (toQString(nameAt(users, i)) == name)
        {
            key = userKey(i);
            return;
        }
    }
    key = userKey(count);
}

void UsersCommand::decorateDialog(Dialog_EditDiagUserInfo& dialog)
{
    trace(L"[UsersCommand::decorateDialog] : Method started.");
    SafeWidgetDecorator::getInstance()->decorate(QStringLiteral("Style85"), dialog, true);
}

// Builds a name/phone/address entry from the dialog's three edit fields.
BSet UsersCommand::readUserEntry(const Dialog_EditDiagUserInfo& dialog)
{
    const QString name = dialog.m_nameEdit->text();
    QString phone = dialog.m_phoneEdit->text();
    const QString address = dialog.m_addressEdit->text();

    ACE_WString phoneText = toWide(phone);
    if (phone.isEmpty())
    {
        // The workshop's number, as the dialog's telephone control shows it.
        phoneText.clear();
        BSet record(10);
        BSet value(10);
        // Each step must succeed; otherwise the phone stays empty.
        if (m_dataManager.isAvailable() && m_dataManager->getData(ID(kWorkshopPhoneUri), record) == 0 &&
            record.getSet(L"value", value) == 0)
            value.getString(L"item", phoneText);
    }

    BSet entry(10);
    entry.setString(L"name", toWide(name));
    entry.setString(L"phone", phoneText);
    entry.setString(L"address", toWide(address));
    return entry;
}

// Edits the user shown by listItem, whose columns are name (0), address (1) and phone (2), and
// writes the result over that user's key.
void UsersCommand::onModifyClicked(const QListViewItem* listItem)
{
    trace(L"[UsersCommand::onModifyClicked] : Method started.");
    if (!m_dataManager.isAvailable())
    {
        warning(L"[UsersCommand::onModifyClicked] : Cannot get proxy to DataManager.");
        return;
    }
    if (listItem == nullptr)
    {
        warning(L"[UsersCommand::onModifyClicked] : No user item given.");
        return;
    }

    BSet users(10);
    m_dataManager->getData(ID(kUserSetUri), users);

    const QString oldName = listItem->text(0);
    QStringList names;
    populateForbiddenList(users, names);
    // Unlike in onAddClicked, the edited user's own name is not among the names passed to the
    // dialog.
    names.removeAll(oldName);

    Dialog_EditDiagUserInfo dialog(names, nullptr, nullptr, Qt::WindowFlags());
    decorateDialog(dialog);

    SmartProxy<PBText> text;
    // Without the text component the dialog is never shown and nothing changes.
    if (!text.acquire(ID(kBTextID)))
        return;

    dialog.init(translated(*text.get(), kTitleText, kTitleDefault));
    dialog.m_nameEdit->setText(oldName);
    dialog.m_addressEdit->setText(listItem->text(1));
    dialog.m_phoneEdit->setText(listItem->text(2));
    // Any result other than 1 leaves the set as it was.
    if (dialog.exec() != 1)
        return;

    const BSet entry = readUserEntry(dialog);
    ACE_WString key;
    // The key is looked up by the old name, so a renamed user keeps its slot; the set is read
    // again after the modal dialog, then written back whole.
    findKeyForUser(oldName, key);
    m_dataManager->getData(ID(kUserSetUri), users);
    users.set(key, entry);
    m_dataManager->setData(ID(kUserSetUri), users);
}

// Adds a user through an empty dialog, or shows a notice when kMaxUsers entries already exist.
void UsersCommand::onAddClicked()
{
    trace(L"[UsersCommand::onAddClicked] : Method started.");
    if (!m_dataManager.isAvailable())
        return;
    BSet users(10);
    m_dataManager->getData(ID(kUserSetUri), users);

    SmartProxy<PBText> text;
    if (!text.acquire(ID(kBTextID)))
        return;

    if (users.size() >= kMaxUsers)
    {
        SmartProxy<PMessageBoxManager> boxes;
        if (boxes.acquire(ID(kMessageBoxManagerID)))
            boxes->showMessageBox(translated(*text.get(), kTitleText, kTitleDefault),
                                  translated(*text.get(), kFullText, kFullDefault), kNoticeKind,
                                  translated(*text.get(), kOkText, kOkDefault), QString(), QString());
        // Returns whether or not the notice could be shown.
        return;
    }

    QStringList names;
    populateForbiddenList(users, names);

    Dialog_EditDiagUserInfo dialog(names, nullptr, nullptr, Qt::WindowFlags());
    decorateDialog(dialog);
    dialog.init(translated(*text.get(), kTitleText, kTitleDefault));
    if (dialog.exec() != 1)
        return;

    const BSet entry = readUserEntry(dialog);
    ACE_WString key;
    // A name not in the set gives User#<count>, which appends after the last key; a name already
    // present gives that user's key, and its entry is overwritten.
    findKeyForUser(dialog.m_nameEdit->text(), key);
    m_dataManager->getData(ID(kUserSetUri), users);
    users.set(key, entry);
    m_dataManager->setData(ID(kUserSetUri), users);
}

// Removes the user named in column 0 of listItem after a yes, then closes the gap so the keys stay
// User#0 to User#(n-1).
void UsersCommand::onDeleteClicked(const QListViewItem* listItem)
{
    trace(L"[UsersCommand::onDeleteClicked] : Method started.");
    if (listItem == nullptr)
    {
        warning(L"[UsersCommand::onDeleteClicked] : No user item given.");
        return;
    }
    const QString name = listItem->text(0);

    SmartProxy<PMessageBoxManager> boxes;
    // When no message box manager can be acquired, no question is asked and the removal goes
    // ahead.
    if (boxes.acquire(ID(kMessageBoxManagerID)))
    {
        SmartProxy<PBText> text;
        if (!text.acquire(ID(kBTextID)))
            return;
        const QString question = translated(*text.get(), kQuestionText, kQuestionDefault) + name + QStringLiteral("?");
        const int answer = boxes->showMessageBox(translated(*text.get(), kTitleText, kTitleDefault), question,
                                                 kQuestionKind, translated(*text.get(), kYesText, kYesDefault),
                                                 translated(*text.get(), kNoText, kNoDefault), QString());
        // Only an answer of 1 goes on to the removal.
        if (answer != 1)
            return;
    }
    boxes.giveBack();

    if (!m_dataManager.isAvailable())
        return;
    BSet users(10);
    m_dataManager->getData(ID(kUserSetUri), users);
    const int count = users.size();

    ACE_WString key;
    findKeyForUser(name, key);
    // The digits after the User# prefix. Example: User#4 gives 4.
    const int index = StringUtilities::toInt(key.substr(kUserKeyPrefixLength).c_str());
    if (index >= count)
    {
        // Nobody of that name: nothing to remove.
        warning(L"[UsersCommand::onDeleteClicked] : User not found, nothing removed.");
        return;
    }

    if (count == 1)
    {
        BDataUtilities::removeBSetSubElement(users, userKey(0));
    }
    else
    {
        // Each entry from index upward takes the one after it, and the last key is then removed.
        // Example: with count 3 and index 0, User#0 takes User#1, User#1 takes User#2, the last
        // pass writes User#2 from User#3, and User#2 is removed, leaving two entries.
        for (int i = index; i < count; ++i)
        {
            BSet next(10);
            users.getSet(userKey(i + 1), next);
            users.set(userKey(i), next);
        }
        BDataUtilities::removeBSetSubElement(users, userKey(count - 1));
    }
    m_dataManager->setData(ID(kUserSetUri), users);
}
