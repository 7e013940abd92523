/*
 * Drives the tool configuration dialog's data by loading three stores from files: workshop
 * information, users with their App2App settings, and the online-update settings. It publishes a
 * record for each control under data:/Auto/SystemMenu/ through the data manager, and most slots
 * update both the published record and the matching store. createDMData rebuilds every store and
 * record; it runs at construction, on Cancel with reset, and from handleEvent when the watcher
 * reports a change to a configured file. OK saves the stores, hands the written bytes to
 * m_ownSaves so the watcher's report of that save causes no rebuild, and closes the dialog.
 * m_storesMutex is held while the update store is replaced, in the destructor, in the App2App
 * publication and in both save helpers.
 */
#include "ToolConfigurationCommand.h"

#include "AddressNormalisation.h"
#include "BBool.h"
#include "BInt.h"
#include "BOStream.h"
#include "BString.h"
#include "CIniFile.h"
#include "CLogsZipperGui.h"
#include "OnLineUpdateCommand.h"
#include "PMediator.h"
#include "StringSet.h"
#include "StringUtilities.h"
#include "TesselLog_Static.h"
#include "UpdateUpdater.h"
#include "UsersCommand.h"
#include "UsersUpdater.h"
#include "WideString.h"
#include "WorkshopInfoUpdater.h"

#include <ace/Guard_T.h>

#include <QEvent>
#include <QFileDialog>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
const char* const kComponent = "ProcToolConfiguration";
const char* const kFile = "ProcToolConfiguration.dll";
const char* const kClass = "ToolConfigurationCommand";

// The CustomEvent type handleEvent acts on; its data is the changed file's path, and events of any
// other type are ignored.
const int kFileChangedEvent = 668;
// Values of an edit record's "state" field: kStateEditable for fields the user types into,
// kStateFixed for the distribution folder when the Local or A2A mode sets it, and
// kStateDisplayOnly for values read from configuration or the ini file.
const long kStateEditable = 3;
const long kStateFixed = 2;
const long kStateDisplayOnly = 19;

// Prefix of each control's URI; controlUri appends the control name, so "NameEdit" becomes
// data:/Auto/SystemMenu/NameEdit.
const wchar_t* const kControlUriPrefix = L"data:/Auto/SystemMenu/";
const wchar_t* const kActivePreparateur = L"ActivePreparateur";
const wchar_t* const kDistributionFolder = L"DistributionFolderPath";
const wchar_t* const kModeLocal = L"LOCAL";
const wchar_t* const kModeA2A = L"A2A";
const wchar_t* const kModeOther = L"OTHER";
const wchar_t* const kTaskTimeUri = L"data:/Auto/SystemMenu/TaskTimeEdit";
// Where a configuration test saves the update settings, unless kUpdateTmpFileUri gives a non-empty
// path.
const wchar_t* const kUpdateTmpFileDefault = L"../../Data/User/OnLineUpdate/PreparateurTmp.xml";
const wchar_t* const kUpdateTmpFileUri = L"data:/Configuration/MenuBar/PreparateurConfigFileTmp";

// Each file has a default path and a configuration URI; readPath returns the default unless the
// data manager supplies the URI's value.
const wchar_t* const kUsersFileDefault = L"../../Data/User/FicheDiagParams.xml";
const wchar_t* const kUsersFileUri = L"data:/Configuration/DoC/FicheDiagnostic/FicheDiagParamsFileName";
const wchar_t* const kWorkshopFileDefault = L"../../Data/User/InformationsGarage.xml";
const wchar_t* const kWorkshopFileUri = L"data:/Configuration/MenuBar/WorkshopFile";
const wchar_t* const kUpdateFileDefault = L"../../Data/User/OnLineUpdate/Preparateur.xml";
const wchar_t* const kUpdateFileUri = L"data:/Configuration/MenuBar/PreparateurConfigFile";
// The ini file that createStaticFileData reads; unlike the files above, it has no default path.
const wchar_t* const kIniFileUri = L"data:/Configuration/MarvaneNet/Applet/ConfHF";
const wchar_t* const kBrandsUri = L"data:/Configuration/DoC/Config_Accueil/Brands";

// Identifiers of the services the command acquires through SmartProxy.
const wchar_t* const kDataManagerID = L"tessel:DM?DataManager";
const wchar_t* const kBTextID = L"tessel:BText?BText";
const wchar_t* const kMessageBoxManagerID = L"tessel:Navigation?MessageBoxManager";
const wchar_t* const kUpdateAgentID = L"proc:ProcStartUpdateAgent?ProcStartUpdateAgent";
const wchar_t* const kWatcherID = L"util:FileSystemUtilities?CQ17FileSystemWatcher";
const wchar_t* const kMediatorID = L"gui:GuiToolConfiguration?MedToolConfiguration#ToolConfiguaration.ui";
// The published set of users that saveUsersAndApp2App copies into the users store at OK.
const wchar_t* const kUserSetUri = L"data:/Auto/SystemMenu/Users/UserSet";
const wchar_t* const kEnableOnlineUpdateUri = L"data:/Configuration/MenuBar/EnableOnlineUpdate";

void trace(const wchar_t* message)
{
    TesselLog_Static::logTrace_static(kComponent, kFile, kClass, message);
}

void warning(const wchar_t* message)
{
    TesselLog_Static::logWarning_static(kComponent, kFile, kClass, message);
}

ID controlUri(const ACE_WString& name)
{
    // Put together on the stack when it fits, so the identifier's copy is the only allocation.
    const std::wstring_view prefix(kControlUriPrefix);
    const size_t length = prefix.size() + name.length();
    wchar_t buffer[96];
    std::wstring longText;
    wchar_t* text = buffer;
    // With the 22-character prefix, a name of up to 73 characters fits in the buffer: 22 + 73 =
    // 95, which leaves index 95 for the NUL. A 74-character name gives length 96 and goes through
    // longText.
    if (length >= std::size(buffer))
    {
        longText.resize(length);
        text = longText.data();
    }
    std::wmemcpy(text, prefix.data(), prefix.size());
    std::wmemcpy(text + prefix.size(), name.fast_rep(), name.length());
    text[length] = L'\0';
    return ID(text);
}

ACE_WString toWide(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    return ACE_WString(wide.c_str(), wide.size());
}

// Through UTF-8, which both sides convert a block of ASCII at a time.
QString toQString(const ACE_WString& text)
{
    const std::string utf8 = WideString::toUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The App2App server's repository share: \\<address>\TLD_REPOSITORY.
ACE_WString app2AppSharePath(const ACE_WString& address)
{
    ACE_WString path(L"\\\\");
    path += address;
    path += L"\\TLD_REPOSITORY";
    return path;
}

// Asks for a folder. The answer is the one the dialog reports through its own signal, so whoever
// answers the dialog (a person, or a test through fileSelected) is read the same way.
QString chooseDirectory()
{
    QFileDialog dialog(nullptr, QStringLiteral("Choose a directory"), QStringLiteral("/home"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QString chosen;
    QObject::connect(&dialog, &QFileDialog::fileSelected, &dialog, [&chosen](const QString& path) { chosen = path; });
    // A rejected or closed dialog gives the empty string, which onFolderBrowserButtonClicked takes
    // as no choice.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return chosen;
}

// The brand number right-justified to four characters with '0'; longer keys stay as they are.
const size_t kBrandKeyWidth = 4;

// A string value that takes `text` over (leaves it empty).
BString takeString(ACE_WString& text)
{
    BString value;
    value.swap(text);
    return value;
}

// An edit record: { "state": state, "value": { "item": text } }; takes `text` over.
BSet makeEditRecord(long state, ACE_WString& text)
{
    auto value = std::make_unique<BSet>(1);
    value->put(StringUtilities::view(L"item"), takeString(text));
    BSet record(2);
    record.setInt(StringUtilities::view(L"state"), state);
    record.put(StringUtilities::view(L"value"), std::move(value));
    return record;
}

// A two-edit record: { "state": 3, "edit1": first, "edit2": second }; takes both texts over.
BSet makeTwoEditRecord(ACE_WString& edit1Text, ACE_WString& edit2Text)
{
    BSet record(3);
    record.setInt(StringUtilities::view(L"state"), kStateEditable);
    record.put(StringUtilities::view(L"edit1"), takeString(edit1Text));
    record.put(StringUtilities::view(L"edit2"), takeString(edit2Text));
    return record;
}
}

// The identifier that init registers for CustomEvent and that the destructor unregisters.
const ID ToolConfigurationCommand::m_ID(L"processing:ProcToolConfiguration?ToolConfigurationCommand");

ToolConfigurationCommand::ToolConfigurationCommand(const QString& commandID)
    : WidgetCommandBase(commandID),
      Handler<CustomEvent>(),
      m_pWorkshopInfoUpdater(nullptr),
      m_pUsersUpdater(nullptr),
      m_pUpdateUpdater(nullptr),
      m_messageBoxManager(),
      m_bText(),
      m_procStartUpdateAgent(),
      m_dataManager(),
      m_bRecordingMode(false),
      m_app2AppIP(),
      m_app2AppValues(10),
      m_storesMutex(),
      m_fileSystemWatcher(),
      m_ownSaves()
{
    // Both proxies are acquired before createDMData, which reads every file path and publishes
    // through the data manager; the watcher is only checked later, in init.
    m_dataManager.acquire(ID(kDataManagerID));
    m_fileSystemWatcher.acquire(ID(kWatcherID));
    trace(L"[ToolConfigurationCommand::ToolConfigurationCommand] : Constructor started");
    // Publishing without reset keeps a recording-mode value and an active update path that were
    // published earlier.
    createDMData(false);
}

ToolConfigurationCommand::~ToolConfigurationCommand()
{
    trace(L"[ToolConfigurationCommand::~ToolConfigurationCommand] : Destructor started");
    // A failed unregister is only logged, and the stores are deleted anyway.
    if (unregister(m_ID) != 0)
        warning(L"[ToolConfigurationCommand::~ToolConfigurationCommand] : Failed to unregister for CustomEvent.");

    // The stores are deleted under m_storesMutex, so a save helper or the App2App publication that
    // holds the lock finishes with them first.
    ACE_Guard<ACE_Thread_Mutex> guard(m_storesMutex);
    delete m_pWorkshopInfoUpdater;
    m_pWorkshopInfoUpdater = nullptr;
    delete m_pUsersUpdater;
    m_pUsersUpdater = nullptr;
    delete m_pUpdateUpdater;
    m_pUpdateUpdater = nullptr;
}

bool ToolConfigurationCommand::init()
{
    trace(L"[ToolConfigurationCommand::init] : Method started");

    // Returns false at the first failing step without undoing the earlier ones.
    if (!m_fileSystemWatcher.isAvailable())
    {
        warning(L"[ToolConfigurationCommand::init()] : Failed to get proxy to Q17FilSystemWatcher.");
        return false;
    }
    if (Register(m_ID) != 0)
    {
        warning(L"[ToolConfigurationCommand::init()] : Failed to register for CustomEvent.");
        return false;
    }

    // Only the users and workshop files are handed to the watcher here, although handleEvent also
    // compares the changed path with the update file.
    const ACE_WString usersPath = readPath(kUsersFileDefault, kUsersFileUri);
    const ACE_WString workshopPath = readPath(kWorkshopFileDefault, kWorkshopFileUri);
    m_fileSystemWatcher->addFile(toQString(usersPath));
    m_fileSystemWatcher->addFile(toQString(workshopPath));

    if (!m_messageBoxManager.acquire(ID(kMessageBoxManagerID)))
    {
        trace(L"[ToolConfigurationCommand::init()] Message Box Manager cannot be initialized.");
        return false;
    }
    if (!m_bText.acquire(ID(kBTextID)))
    {
        trace(L"[ToolConfigurationCommand::init()] BText cannot be initialized.");
        return false;
    }
    if (!m_procStartUpdateAgent.acquire(ID(kUpdateAgentID)))
    {
        trace(L"[ToolConfigurationCommand::init()] Cannot get proxy to ProcStartUpdateAgent.");
        return false;
    }

    // The watcher is run only after every proxy has been acquired.
    m_fileSystemWatcher->run(BOStream(true));
    return true;
}

QObject* ToolConfigurationCommand::qObject()
{
    return this;
}

QString ToolConfigurationCommand::trUtf8(const char* sourceText, const char* comment)
{
    return staticMetaObject.tr(sourceText, comment);
}

// The QEvent path does nothing here; file changes arrive through handleEvent(CustomEvent).
void ToolConfigurationCommand::customEvent(QEvent*)
{
}

ACE_WString ToolConfigurationCommand::readPath(const wchar_t* defaultPath, const wchar_t* uri)
{
    // The default is used when the data manager is unavailable. The data manager's value can still
    // be empty, so callers reading the update path fall back to the default a second time.
    ACE_WString path(defaultPath);
    if (m_dataManager.isAvailable())
        m_dataManager->getString(ID(uri), path);
    return path;
}

void ToolConfigurationCommand::handleEvent(const CustomEvent& event)
{
    trace(L"[ToolConfigurationCommand::handleEvent(CustomEvent)]: Method started.");
    if (event.get_type() != kFileChangedEvent)
        return;

    ACE_WString changedPath;
    // The event's data is the changed file's path, which is compared below with the three
    // configured paths as they stand now.
    changedPath = event.get_data();

    // The paths are read again on each event, so a path changed in configuration since init is
    // compared with its new value.
    const ACE_WString usersPath = readPath(kUsersFileDefault, kUsersFileUri);
    const ACE_WString workshopPath = readPath(kWorkshopFileDefault, kWorkshopFileUri);
    ACE_WString updatePath = readPath(kUpdateFileDefault, kUpdateFileUri);
    if (updatePath.is_empty())
        updatePath = kUpdateFileDefault;

    // Only a configured path is checked against m_ownSaves. isOwnSave keeps the entry while the
    // file still holds the saved bytes, so repeated reports of the same save are all ignored, and
    // it forgets the entry at the first difference.
    const bool watched = changedPath == workshopPath || changedPath == usersPath || changedPath == updatePath;
    if (watched && m_ownSaves.isOwnSave(WideString::toUtf8(changedPath)))
    {
        trace(L"[ToolConfigurationCommand::handleEvent(CustomEvent)]: Our own save, nothing to rebuild.");
        return;
    }
    // Each branch rebuilds all three stores from their files, so an unsaved edit in the dialog is
    // dropped whichever file changed; a users change also republishes the users list. When two
    // configured paths are equal, the first matching branch wins.
    if (changedPath == workshopPath)
    {
        createDMData(false);
    }
    else if (changedPath == usersPath)
    {
        createDMData(false);
        refreshUsersListData();
    }
    else if (changedPath == updatePath)
    {
        createDMData(false);
    }
}

void ToolConfigurationCommand::refreshUsersListData()
{
    // The users command publishes the list when it is made.
    const UsersCommand usersCommand(QString("WC_USERSCOMMAND"));
}

// reset is true only from Cancel. It sends the update store back to the configured file and
// republishes the recording-mode checkbox from m_bRecordingMode instead of from its published
// value.
void ToolConfigurationCommand::createDMData(bool reset)
{
    trace(L"[ToolConfigurationCommand::createDMData] : Method started");

    // Every store is made afresh from its file, whatever happens to the others: a rebuild (Cancel,
    // a changed file) never keeps an edit that was not saved.
    delete m_pWorkshopInfoUpdater;
    m_pWorkshopInfoUpdater = nullptr;
    // The path is read after the old store is gone, and the new store takes its place even when
    // its load fails.
    m_pWorkshopInfoUpdater = new WorkshopInfoUpdater(readPath(kWorkshopFileDefault, kWorkshopFileUri));
    // A missing workshop file leaves the store loaded and empty (its first save creates the
    // file); only a file that cannot be read stops the publication.
    const bool workshopLoaded = m_pWorkshopInfoUpdater->load() || m_pWorkshopInfoUpdater->isLoaded();

    delete m_pUsersUpdater;
    m_pUsersUpdater = nullptr;
    m_pUsersUpdater = new UsersUpdater(readPath(kUsersFileDefault, kUsersFileUri));
    // A users file that fails to load stops the publication below, though the store stays in
    // place.
    const bool usersLoaded = m_pUsersUpdater->load();
    // Cleared so that App2App values from before the rebuild cannot reach the next save.
    // createDataForUUControl fills them again below; they stay empty if publication stops.
    m_app2AppValues = BSet(10);
    m_app2AppIP.clear();

    bool updateLoaded = false;
    {
        // The update store is replaced under the same lock that saveOnlineUpdateAndTask holds
        // while it saves that store.
        ACE_Guard<ACE_Thread_Mutex> guard(m_storesMutex);
        delete m_pUpdateUpdater;
        m_pUpdateUpdater = nullptr;

        // ActivePreparateur names the file the update store is read from. A configuration test
        // points it at the temporary copy, and a successful OK points it back at the configured
        // file.
        const ID activeUri = controlUri(ACE_WString(kActivePreparateur));
        ACE_WString activePath;
        if (m_dataManager.isAvailable())
            m_dataManager->getString(activeUri, activePath);
        // Without reset, a non-empty active path is kept, for example the temporary copy after a
        // configuration test. With reset or no active path, the configured path (else the default)
        // is read and published as the new active path.
        if (activePath.is_empty() || reset)
        {
            // A reset goes back to the configured file even when the URI is absent.
            activePath.clear();
            if (m_dataManager.isAvailable())
                m_dataManager->getString(ID(kUpdateFileUri), activePath);
            if (activePath.is_empty())
                activePath = kUpdateFileDefault;
            if (m_dataManager.isAvailable())
                m_dataManager->createData(activeUri, BString(activePath));
        }

        m_pUpdateUpdater = new UpdateUpdater(activePath);
        updateLoaded = m_pUpdateUpdater->load();
    }
    // A failed load leaves every control record as it was published before; the stores stay in
    // place with whatever they loaded.
    if (!workshopLoaded || !usersLoaded || !updateLoaded)
        return;

    // The order matters: the App2App values are published before m_app2AppIP is set from them. The
    // radio buttons come last, so the A2A share path uses that IP and the mode's folder replaces
    // the DistributionFolderPath record created just before.
    createDataForControl(L"ProjectNumberEdit");
    createDataForControl(L"CompanyNameEdit");
    createDataForControl(L"NameEdit");
    createDataForControl(L"StreetEdit");
    createDataForTwoEditControl(L"TownPostCodeEdit");
    createStaticConfigData(ACE_WString(L"data:/Configuration/DoC/SoftInformation/InstallCountry"), L"Country");
    createDataForControl(L"PhoneNumberEdit");
    createDataForControl(L"FaxNumberEdit");
    createDataForCombo(L"BrandCombo");
    createStaticConfigData(ACE_WString(L"data:/Configuration/DoC/SoftInformation/InstallLanguage"), L"Language");
    createStaticConfigData(ACE_WString(L"data:/Configuration/DoC/SoftInformation/Version"),
                           ACE_WString(L"data:/Configuration/DoC/SoftInformation/VersionFormation"), ACE_WString(L" "),
                           L"SerialNo");
    createDataForCheckBox(L"ASRMChk", reset);
    createMarvaneNetData();
    createDataForUUControl(L"App2AppPort");
    createDataForUUControl(L"App2AppIP");
    createDataForUUControl(L"App2AppDealerID");
    // An IP that was never recorded leaves app2AppIP empty, which clears m_app2AppIP.
    ACE_WString app2AppIP;
    m_app2AppValues.getString(L"App2AppIP", app2AppIP);
    m_app2AppIP = app2AppIP;
    createDataForConfigCheckBox(L"CheckInternet");
    createDataForControl(L"DistributionFolderPath");
    createDataForStringControl(L"TaskTimeEdit");
    createDataForUpdateRadioButtons();
}

void ToolConfigurationCommand::createDataForControl(const ACE_WString& name)
{
    trace(L"[ToolConfigurationCommand::createDataForControl] : Method started");
    // Both the workshop and update stores must exist, even for a workshop field.
    if (!m_dataManager.isAvailable() || m_pWorkshopInfoUpdater == nullptr || m_pUpdateUpdater == nullptr)
        return;

    ACE_WString text;
    // A name not listed here publishes an editable record with empty text.
    if (name == L"ProjectNumberEdit")
        text = m_pWorkshopInfoUpdater->getBusinessNumber();
    else if (name == L"CompanyNameEdit")
        text = m_pWorkshopInfoUpdater->getCorporateName();
    else if (name == L"NameEdit")
        text = m_pWorkshopInfoUpdater->getName();
    else if (name == L"StreetEdit")
        text = m_pWorkshopInfoUpdater->getRoad();
    else if (name == L"PhoneNumberEdit")
        text = m_pWorkshopInfoUpdater->getTelephone();
    else if (name == L"FaxNumberEdit")
        text = m_pWorkshopInfoUpdater->getFax();
    else if (name == L"DistributionFolderPath")
        text = m_pUpdateUpdater->getDistributionFolderPath();

    m_dataManager->createData(controlUri(name), makeEditRecord(kStateEditable, text));
}

void ToolConfigurationCommand::createDataForUUControl(const ACE_WString& name)
{
    // The lock is held for the whole method, the publication included.
    ACE_Guard<ACE_Thread_Mutex> guard(m_storesMutex);
    trace(L"[ToolConfigurationCommand::createDataForUUControl] : Method started");
    if (!m_dataManager.isAvailable() || m_pUsersUpdater == nullptr)
        return;

    ACE_WString text;
    bool known = true;
    if (name == L"App2AppPort")
        text = m_pUsersUpdater->getApp2AppPort();
    else if (name == L"App2AppIP")
        text = m_pUsersUpdater->getApp2AppIP();
    else if (name == L"App2AppDealerID")
        text = m_pUsersUpdater->getApp2AppDealerID();
    else
        known = false;
    // Only the three App2App names are recorded in m_app2AppValues, which saveUsersAndApp2App
    // reads at OK; any other name publishes an empty editable record.
    if (known)
        m_app2AppValues.setString(name, text);

    m_dataManager->createData(controlUri(name), makeEditRecord(kStateEditable, text));
}

void ToolConfigurationCommand::createDataForTwoEditControl(const ACE_WString& name)
{
    trace(L"[ToolConfigurationCommand::createDataForTwoEditControl] : Method started");
    if (!m_dataManager.isAvailable() || m_pWorkshopInfoUpdater == nullptr)
        return;
    // "edit1" carries the postal code and "edit2" the town, the same order in which
    // onTownOrPostCodeChanged publishes them.
    ACE_WString postalCode = m_pWorkshopInfoUpdater->getPostalCode();
    ACE_WString town = m_pWorkshopInfoUpdater->getTown();
    m_dataManager->createData(controlUri(name), makeTwoEditRecord(postalCode, town));
}

void ToolConfigurationCommand::createDataForStringControl(const ACE_WString& name)
{
    trace(L"[ToolConfigurationCommand::createDataForStrinControl] : Method started");
    if (!m_dataManager.isAvailable() || m_pUpdateUpdater == nullptr)
        return;
    ACE_WString text;
    if (name == L"TaskTimeEdit")
        text = m_pUpdateUpdater->getTaskTime();
    // The record is a bare string, not an edit record. It lives at the same URI as kTaskTimeUri,
    // which onTaskTimeEditChanged sets.
    m_dataManager->createData(controlUri(name), BString(text));
}

void ToolConfigurationCommand::createDataForCheckBox(const ACE_WString& name, bool reset)
{
    trace(L"[ToolConfigurationCommand::createDataForCheckBox] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    const ID uri = controlUri(name);
    bool published = false;
    // getBool returning 0 means a value was read. Without reset, the published value carries over
    // the rebuild; with reset, or when nothing was read, m_bRecordingMode is published. That field
    // holds the value read at the last OK, or the one from before the latest change of the box.
    if (m_dataManager->getBool(uri, published) == 0 && !reset)
        m_bRecordingMode = published;
    m_dataManager->createData(uri, BBool(m_bRecordingMode));
}

void ToolConfigurationCommand::createDataForConfigCheckBox(const ACE_WString& name)
{
    trace(L"[ToolConfigurationCommand::createDataForConfigCheckBox] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    bool checked = false;
    // Only "CheckInternet" is read from the update store; any other name, or a missing store,
    // publishes false.
    if (m_pUpdateUpdater != nullptr && name == L"CheckInternet")
        checked = m_pUpdateUpdater->getCheckInternet();
    m_dataManager->createData(controlUri(name), BBool(checked));
}

void ToolConfigurationCommand::updateDataForControl(const ACE_WString& name, const ACE_WString& text)
{
    trace(L"[ToolConfigurationCommand::updateDataForControl] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    // A copy is needed because makeEditRecord takes its text over.
    ACE_WString copy(text);
    m_dataManager->setData(controlUri(name), makeEditRecord(kStateEditable, copy));
}

void ToolConfigurationCommand::updateDataForControl(const ACE_WString& name, const ACE_WString& text, bool fixed)
{
    trace(L"[ToolConfigurationCommand::updateDataForControl] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    ACE_WString copy(text);
    // fixed selects kStateFixed; false gives the same record as the two-argument overload.
    m_dataManager->setData(controlUri(name), makeEditRecord(fixed ? kStateFixed : kStateEditable, copy));
}

void ToolConfigurationCommand::updateDataForTwoEditControl(const ACE_WString& name, const ACE_WString& edit1Text,
                                                           const ACE_WString& edit2Text)
{
    trace(L"[ToolConfigurationCommand::updateDataForTwoEditControl] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    // Copies for the same reason: makeTwoEditRecord takes both texts over.
    ACE_WString first(edit1Text);
    ACE_WString second(edit2Text);
    m_dataManager->setData(controlUri(name), makeTwoEditRecord(first, second));
}

void ToolConfigurationCommand::updateDataForStringControl(const ACE_WString& name, const ACE_WString& text)
{
    trace(L"[ToolConfigurationCommand::updateDataForStringControl] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    m_dataManager->setData(controlUri(name), BString(text));
}

// ---------------------------------------------------------------------------------------------
// Static configuration data and brand list

ACE_WString ToolConfigurationCommand::readConfigString(const ACE_WString& uri)
{
    ACE_WString text;
    if (m_dataManager.isAvailable())
        m_dataManager->getString(ID(uri), text);

    // A value of the form "default#id" is resolved through BText; for example, "Unknown#42" asks
    // getText for "42" with "Unknown" as the default. A text without '#' is returned as read, and
    // an unavailable data manager gives the empty text.
    const ACE_WString::size_type hash = text.find(L'#');
    if (hash == ACE_WString::npos)
        return text;
    const ACE_WString textId = text.substring(hash + 1);
    const ACE_WString defaultText = text.substring(0, hash);

    // A local proxy is used rather than m_bText. If it cannot be acquired, the raw text, '#'
    // included, is returned.
    SmartProxy<PBText> bText;
    if (bText.acquire(ID(kBTextID)))
        text = bText->getText(textId, defaultText);
    return text;
}

void ToolConfigurationCommand::publishDisplayOnly(const ACE_WString& name, ACE_WString& text)
{
    if (!m_dataManager.isAvailable())
        return;
    // The text is taken over; with no data manager nothing is published.
    m_dataManager->createData(controlUri(name), makeEditRecord(kStateDisplayOnly, text));
}

void ToolConfigurationCommand::createStaticConfigData(const ACE_WString& uri, ACE_WString name)
{
    ACE_WString text = readConfigString(uri);
    publishDisplayOnly(name, text);
}

void ToolConfigurationCommand::createStaticConfigData(const ACE_WString& uri1, const ACE_WString& uri2,
                                                      const ACE_WString& separator, ACE_WString name)
{
    // Used for SerialNo: Version, then the separator " ", then VersionFormation, each resolved
    // through readConfigString.
    ACE_WString text = readConfigString(uri1);
    text += separator;
    text += readConfigString(uri2);
    publishDisplayOnly(name, text);
}

void ToolConfigurationCommand::createStaticFileData(const ACE_WString& section, const ACE_WString& key,
                                                    const ACE_WString& name)
{
    // The ini path comes from kIniFileUri and has no default.
    ACE_WString iniPath;
    if (m_dataManager.isAvailable())
        m_dataManager->getString(ID(kIniFileUri), iniPath);

    ACE_WString value;
    {
        CIniFile iniFile;
        // openIniFile returning 0 means the file opened. Otherwise value stays empty, and an empty
        // display-only record is still published.
        if (iniFile.openIniFile(CIniFile::eREAD, iniPath) == 0)
            iniFile.readAttribute(section, key, value);
    }
    publishDisplayOnly(name, value);
}

void ToolConfigurationCommand::createMarvaneNetData()
{
    // Four values come from the ini file and the rest from configuration URIs; each is published
    // display-only.
    createStaticFileData(L"TEST", L"Flag_HF", L"HFconnection");
    createStaticFileData(L"TEST", L"NetWork", L"IPaddress");
    createStaticFileData(L"REPROGRAMMATION", L"Nom_Browser1", L"Navigator1");
    createStaticFileData(L"REPROGRAMMATION", L"Nom_Browser2", L"Navigator2");
    createStaticConfigData(ACE_WString(L"data:/Configuration/MenuBar/ToolConfigData/DiagnosticURL"), L"DiagURL");
    createStaticConfigData(ACE_WString(L"data:/Configuration/MenuBar/ToolConfigData/TargetURL"), L"TargetURL");
    createStaticConfigData(ACE_WString(L"data:/Configuration/MenuBar/ToolConfigData/OrbisURL"), L"OrbisURL");
    createStaticConfigData(ACE_WString(L"data:/Configuration/DoC/FicheDiagnostic/FicheDiagServer"), L"FaultServer");
    createStaticConfigData(ACE_WString(L"data:/Configuration/DoC/FicheDiagnostic/SMTPServer"), L"SMTPServer");
}

void ToolConfigurationCommand::createDataForCombo(const ACE_WString& name)
{
    trace(L"[ToolConfigurationCommand::createDataForCombo] : Method started");
    // Nothing is published when the data manager or the workshop store is missing, nor, after the
    // table is read, when BText cannot be acquired.
    if (!m_dataManager.isAvailable() || m_pWorkshopInfoUpdater == nullptr)
        return;

    // The brand table read in place, once. A key of the full width is its own padded key, and
    // only its value can be a default label: the one of the item with that padded key. A shorter
    // key keeps its own key and value for the default brand's match.
    struct Brand
    {
        // The padded key and the string value, each in `texts` and followed by a NUL there.
        size_t paddedOffset;
        size_t paddedLength;
        // The key is the last keyLength characters of the padded key.
        size_t keyLength;
        // True when the key has at least four characters: it is then its own padded key, and its
        // value can be the item's default label.
        bool ownPadded;
        size_t valueOffset;
        size_t valueLength;
        // The position of the item whose label is also this brand's text, else -1.
        int item;
    };
    // The stored default brand key is looked for by exact match among the table keys; an empty key
    // never matches.
    const ACE_WString storedKey = m_pWorkshopInfoUpdater->getDefaultBrandKey();
    bool storedFound = false;
    std::vector<Brand> brands;
    // Every brand's texts in one buffer.
    std::wstring texts;
    m_dataManager->visitValues(ID(kBrandsUri), [&](const ACE_WString& key, const BData& value) {
        // For key "7" with value "Seven", texts gains "0007", NUL, "Seven", NUL: paddedLength is 4
        // and keyLength is 1, so keyOf points at the "7" of "0007".
        Brand brand{};
        brand.item = -1;
        brand.ownPadded = key.length() >= kBrandKeyWidth;
        brand.keyLength = key.length();
        brand.paddedOffset = texts.size();
        if (!brand.ownPadded)
            texts.append(kBrandKeyWidth - key.length(), L'0');
        texts.append(key.c_str(), key.length());
        brand.paddedLength = texts.size() - brand.paddedOffset;
        texts.push_back(L'\0');
        brand.valueOffset = texts.size();
        // A value that is not a string stores an empty value.
        if (value.type() == BData::eSTRING)
        {
            const ACE_WString& text = static_cast<const BString&>(value).value();
            texts.append(text.c_str(), text.length());
        }
        brand.valueLength = texts.size() - brand.valueOffset;
        texts.push_back(L'\0');
        brands.push_back(brand);
        storedFound = storedFound || (storedKey.length() != 0 && key == storedKey);
    });
    const auto valueOf = [&texts](const Brand& brand) {
        return std::wstring_view(texts.data() + brand.valueOffset, brand.valueLength);
    };
    // The key as a NUL-terminated text.
    const auto keyOf = [&texts](const Brand& brand) {
        // The last keyLength characters of the padded key, ended by the NUL after it; for key "7"
        // that is paddedOffset + 3.
        return texts.c_str() + brand.paddedOffset + (brand.paddedLength - brand.keyLength);
    };

    SmartProxy<PBText> bText;
    // Without BText nothing is published, and the stored default brand key is left unchanged.
    if (!bText.acquire(ID(kBTextID)))
        return;

    // Items in the order of their padded keys; the table is usually in that order already.
    const auto text = [&brands, &texts](size_t index) {
        return std::wstring_view(texts.data() + brands[index].paddedOffset, brands[index].paddedLength);
    };
    std::vector<size_t> order(brands.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto byPaddedKey = [&text](size_t a, size_t b) { return text(a) < text(b); };
    // Sorts only when needed. std::sort is not stable, but grouping needs only that equal padded
    // keys sit next to each other.
    if (!std::is_sorted(order.begin(), order.end(), byPaddedKey))
        std::sort(order.begin(), order.end(), byPaddedKey);

    auto items = std::make_unique<BSet>(static_cast<int>(brands.size()));
    ACE_WString firstLabel;
    for (size_t first = 0; first < order.size();)
    {
        // Keys that pad alike ("7", "07", "0007") make one item.
        size_t end = first + 1;
        // For example, keys "7" and "0007" both pad to "0007" and form one group, in which "0007"
        // is the own padded key.
        while (end < order.size() && text(order[end]) == text(order[first]))
            ++end;
        const Brand* own = nullptr;
        // own ends as the last key of the group that is its own padded key; with no such key, the
        // default label is empty.
        for (size_t i = first; i < end; ++i)
            if (brands[order[i]].ownPadded)
                own = &brands[order[i]];
        // Both refer to `texts`, where a NUL follows each.
        const std::wstring_view ownValue = own != nullptr ? valueOf(*own) : std::wstring_view();
        // texts is not changed after the table is read, which keeps both views valid.
        const ACE_WString defaultLabel(ownValue.data(), ownValue.size(), nullptr, false);
        const Brand& firstBrand = brands[order[first]];
        const ACE_WString paddedKey(texts.c_str() + firstBrand.paddedOffset, firstBrand.paddedLength, nullptr, false);
        // number is StringUtilities::toInt of the padded key; the label is BText's text for that
        // number, with the own key's value as its default.
        const int number = StringUtilities::toInt(paddedKey.c_str());
        ACE_WString label = bText->getText(number, defaultLabel);
        // firstLabel is the label of the smallest padded key and serves as the fallback selection
        // below.
        if (first == 0)
            firstLabel = label;
        // A brand's text is the label when it asks for the same number and either the number has
        // a text (the label is not the default) or its default is the same.
        const bool hasText = label != defaultLabel;
        // Each padded key makes one item, added at the end.
        const int item = items->size();
        const std::wstring_view defaultView(defaultLabel.c_str(), defaultLabel.length());
        for (size_t i = first; i < end; ++i)
        {
            Brand& brand = brands[order[i]];
            // A shorter key that starts with a digit asks for the same number as its padded key.
            const wchar_t* const key = keyOf(brand);
            // For group "0007" with own value "Seven": key "7" joins the item when BText has a
            // text for the number, or when its own value is also "Seven". A key starting with a
            // non-digit joins only when toInt of it equals the number.
            if (brand.ownPadded || ((hasText || valueOf(brand) == defaultView) &&
                                    ((*key >= L'0' && *key <= L'9') || StringUtilities::toInt(key) == number)))
                brand.item = item;
        }
        // The item's key is the padded key and its value the label, which is taken over;
        // firstLabel has already copied it.
        items->put(paddedKey, takeString(label));
        first = end;
    }

    const BSet& labels = *items;
    BSet record(10);
    record.setInt(StringUtilities::view(L"state"), kStateEditable);
    record.put(L"value", std::move(items));

    // The default brand's text, as WorkshopInfoUpdater::getDefaultBrand gives it.
    ACE_WString selected;
    // A stored key that is not in the table counts as 0, as does one whose number is 0. In that
    // case, or when BText gives no text for the number, the first item's label is selected if the
    // table is not empty.
    const int storedNumber = storedFound ? StringUtilities::toInt(storedKey.c_str()) : 0;
    if (storedNumber != 0)
        selected = bText->getText(storedNumber, ACE_WString());
    if (selected.is_empty() && !brands.empty())
        selected = firstLabel;
    record.setString(L"selected", selected);

    // The first brand in table order whose text is the selected label, else the first brand, as
    // WorkshopInfoUpdater::setDefaultBrand matches it.
    ACE_WString selectedKey;
    // A brand with an item compares that item's label. Any other brand asks BText for its own
    // number, with its own value as the default, as a label would be made for it.
    for (size_t i = 0; i < brands.size(); ++i)
    {
        const Brand& brand = brands[i];
        bool matches = false;
        if (brand.item >= 0)
            matches = static_cast<const BString&>(labels.valueAt(brand.item)).value() == selected;
        else
        {
            const std::wstring_view value = valueOf(brand);
            matches = bText->getText(StringUtilities::toInt(keyOf(brand)), ACE_WString(value.data(), value.size())) ==
                      selected;
        }
        // The first brand is the fallback key, and the loop stops at the first match; with an
        // empty table, selectedKey stays empty.
        if (i == 0 || matches)
            selectedKey = keyOf(brand);
        if (matches)
            break;
    }
    // The matched key goes into the workshop store, so the next workshop save writes it.
    m_pWorkshopInfoUpdater->setDefaultBrandKey(selectedKey);
    m_dataManager->createData(controlUri(name), std::move(record));
}

void ToolConfigurationCommand::createDataForUpdateRadioButtons()
{
    trace(L"[ToolConfigurationCommand::createDataForUpdateRadioButtons] : Method started");
    if (!m_dataManager.isAvailable() || m_pUpdateUpdater == nullptr)
        return;

    const ACE_WString mode = m_pUpdateUpdater->getDeploymentMode();
    if (mode == kModeLocal)
    {
        setRadioButtonState(L"LocalRadioButton", true);
        setRadioButtonState(L"A2ARadioButton", false);
        setRadioButtonState(L"OtherRadioButton", false);
        // Local mode shows the store's local distribution path as fixed.
        updateDataForControl(kDistributionFolder, m_pUpdateUpdater->getLocalDistributionFolderPath(), true);
    }
    else if (mode == kModeA2A)
    {
        setRadioButtonState(L"LocalRadioButton", false);
        setRadioButtonState(L"A2ARadioButton", true);
        setRadioButtonState(L"OtherRadioButton", false);
        // A2A mode shows the share of the IP read in createDMData as fixed. Unlike
        // onA2ARadioButtonClicked, it does not change the store's own folder path.
        updateDataForControl(kDistributionFolder, app2AppSharePath(m_app2AppIP), true);
    }
    else if (mode == kModeOther)
    {
        setRadioButtonState(L"LocalRadioButton", false);
        setRadioButtonState(L"A2ARadioButton", false);
        setRadioButtonState(L"OtherRadioButton", true);
        // Other mode shows the store's distribution path as editable.
        updateDataForControl(kDistributionFolder, m_pUpdateUpdater->getDistributionFolderPath(), false);
    }
    // Any other mode leaves the radio buttons and the folder record as they are.
}

void ToolConfigurationCommand::setRadioButtonState(ACE_WString name, bool state)
{
    if (!m_dataManager.isAvailable())
        return;
    // createData is used for the radio buttons both in the rebuild and from the slots.
    m_dataManager->createData(controlUri(name), BBool(state));
}

void ToolConfigurationCommand::validateIP(ACE_WString& ip)
{
    normaliseDottedAddress(ip);
}

// ---------------------------------------------------------------------------------------------
// Workshop and App2App field slots

void ToolConfigurationCommand::onProjectNumberChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onProjectNumberChanged] : Method started");
    // Each workshop slot needs both the store and the data manager. The published record is
    // updated first, then the store, which keeps the edit until OK saves it or a rebuild drops it.
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"ProjectNumberEdit", text);
    m_pWorkshopInfoUpdater->setBusinessNumber(text);
}

void ToolConfigurationCommand::onCompanyNameChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onCompanyNameChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"CompanyNameEdit", text);
    m_pWorkshopInfoUpdater->setCorporateName(text);
}

void ToolConfigurationCommand::onNameChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onNameChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"NameEdit", text);
    m_pWorkshopInfoUpdater->setName(text);
}

void ToolConfigurationCommand::onStreetChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onStreetChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"StreetEdit", text);
    m_pWorkshopInfoUpdater->setRoad(text);
}

void ToolConfigurationCommand::onTownOrPostCodeChanged(QString qstrPostcode, QString qstrTown)
{
    trace(L"[ToolConfigurationCommand::onTownOrPostCodeChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString postalCode = toWide(qstrPostcode);
    const ACE_WString town = toWide(qstrTown);
    updateDataForTwoEditControl(L"TownPostCodeEdit", postalCode, town);
    m_pWorkshopInfoUpdater->setTown(town);
    m_pWorkshopInfoUpdater->setPostalCode(postalCode);
}

void ToolConfigurationCommand::onPhoneNumberChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onPhoneNumberChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"PhoneNumberEdit", text);
    m_pWorkshopInfoUpdater->setTelephone(text);
}

void ToolConfigurationCommand::onFaxNumberChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onFaxNumberChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"FaxNumberEdit", text);
    m_pWorkshopInfoUpdater->setFax(text);
}

void ToolConfigurationCommand::onManufacturerChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onManufacturerChanged] : Method started");
    if (m_pWorkshopInfoUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    // Only the store learns the brand; the combo record is not republished.
    m_pWorkshopInfoUpdater->setDefaultBrand(toWide(qstrValue));
}

void ToolConfigurationCommand::onPortChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onPortChanged] : Method started");
    // The App2App slots do not touch the users store: the value waits in m_app2AppValues for
    // saveUsersAndApp2App at OK.
    if (!m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"App2AppPort", text);
    m_app2AppValues.setString(L"App2AppPort", text);
}

void ToolConfigurationCommand::onIPAddressChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onIPAddressChanged] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"App2AppIP", text);
    // m_app2AppIP, which the A2A share path uses, is set only by createDMData, so a typed IP
    // reaches the share path only after a rebuild.
    m_app2AppValues.setString(L"App2AppIP", text);
}

void ToolConfigurationCommand::onDealerIDChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onDealerIDChanged] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(L"App2AppDealerID", text);
    m_app2AppValues.setString(L"App2AppDealerID", text);
}

void ToolConfigurationCommand::onButtonSaveLogsClicked()
{
    CLogsZipperGui::zipLogsWithGui();
}

// ---------------------------------------------------------------------------------------------
// Update-mode, scheduling, OK and Cancel slots: their behaviour comes with the update-mode and
// commit work; until then each only writes its entry line.

void ToolConfigurationCommand::onRecordingModeChecked(bool bChecked)
{
    trace(L"[ToolConfigurationCommand::onRecordingModeChecked] : Method started");
    if (!m_dataManager.isAvailable())
        return;
    const ID uri = controlUri(ACE_WString(L"ASRMChk"));
    // Keeps the value from before this change.
    m_dataManager->getBool(uri, m_bRecordingMode);
    // The new state is published only after the old one has been read into m_bRecordingMode.
    m_dataManager->setData(uri, BBool(bChecked));
}

void ToolConfigurationCommand::onOKButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onOKButtonClicked] : Method started");

    // The published checkbox state at OK becomes m_bRecordingMode and selects the log level.
    if (m_dataManager.isAvailable())
        m_dataManager->getBool(controlUri(L"ASRMChk"), m_bRecordingMode);
    TesselLog_Static::setLevel_static(m_bRecordingMode ? 10 : 0);

    // A saved file is never empty (it holds at least its root element), so empty means not saved.
    std::string workshopWritten;
    if (m_pWorkshopInfoUpdater != nullptr && !m_pWorkshopInfoUpdater->save(workshopWritten))
        warning(L"[ToolConfigurationCommand::onOKButtonClicked] : Cannot save workshop data!");

    std::string usersWritten;
    // The users are saved only when a data manager is available, since the user set is read from
    // it.
    if (m_dataManager.isAvailable())
        saveUsersAndApp2App(usersWritten);

    std::string updateWritten;
    if (m_pUpdateUpdater != nullptr)
        saveOnlineUpdateAndTask(updateWritten);

    ACE_WString updatePath = readPath(kUpdateFileDefault, kUpdateFileUri);
    if (updatePath.is_empty())
        updatePath = kUpdateFileDefault;
    // These are the same three paths handleEvent compares with, the update path using the same
    // empty fallback, so the watcher's reports of these saves are recognised.
    const std::pair<ACE_WString, std::string*> saves[] = {
        {readPath(kWorkshopFileDefault, kWorkshopFileUri), &workshopWritten},
        {readPath(kUsersFileDefault, kUsersFileUri), &usersWritten},
        {updatePath, &updateWritten}};
    for (const auto& save : saves)
    {
        // The bytes just written are kept as they are; a file not saved is read as it is.
        const std::string path = WideString::toUtf8(save.first);
        // An empty buffer, meaning the save failed or was skipped, remembers the file as it is
        // now, so only a later change to it causes a rebuild.
        if (save.second->empty())
            m_ownSaves.remember(path);
        else
            m_ownSaves.remember(path, std::move(*save.second));
    }

    SmartProxy<PMediator> mediator;
    if (mediator.acquire(ID(kMediatorID)))
        mediator->closeDialog();
}

void ToolConfigurationCommand::onCancelButtonClicked()
{
    // The dialog is closed before the rebuild. The reset rebuild drops unsaved edits, sends the
    // update store back to the configured file, and is followed by republishing the users list.
    SmartProxy<PMediator> mediator;
    if (mediator.acquire(ID(kMediatorID)))
        mediator->closeDialog();

    createDMData(true);
    refreshUsersListData();
    // The proxy is given back explicitly once the rebuild is done.
    mediator.giveBack();
}

void ToolConfigurationCommand::onFolderBrowserButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onFolderBrowserButtonClicked] : Method started");
    // The folder dialog is shown before the store check, so it appears even when the choice cannot
    // be used.
    const QString chosen = chooseDirectory();
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString path = toWide(chosen);
    // An empty path, as from a cancelled dialog, changes nothing.
    if (path.is_empty())
        return;
    updateDataForControl(kDistributionFolder, path);
    m_pUpdateUpdater->setDistributionFolderPath(path);
}

void ToolConfigurationCommand::onCheckInternetChecked(bool bChecked)
{
    trace(L"[ToolConfigurationCommand::onCheckInternetChecked] : Method started");
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    m_pUpdateUpdater->setCheckInternet(bChecked);
    m_dataManager->setData(controlUri(ACE_WString(L"CheckInternet")), BBool(bChecked));
}

void ToolConfigurationCommand::onLocalRadioButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onLocalRadioButtonClicked] : Method started");
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    // Only the mode and the published records change; the store's folder path stays as it was.
    m_pUpdateUpdater->setDeploymentMode(kModeLocal);
    setRadioButtonState(L"LocalRadioButton", true);
    setRadioButtonState(L"A2ARadioButton", false);
    setRadioButtonState(L"OtherRadioButton", false);
    updateDataForControl(kDistributionFolder, m_pUpdateUpdater->getLocalDistributionFolderPath(), true);
}

void ToolConfigurationCommand::onA2ARadioButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onA2ARadioButtonClicked] : Method started");
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    m_pUpdateUpdater->setDeploymentMode(kModeA2A);
    setRadioButtonState(L"LocalRadioButton", false);
    setRadioButtonState(L"A2ARadioButton", true);
    setRadioButtonState(L"OtherRadioButton", false);
    const ACE_WString sharePath = app2AppSharePath(m_app2AppIP);
    updateDataForControl(kDistributionFolder, sharePath, true);
    // Unlike the Local and Other buttons, A2A also writes the share path into the store.
    m_pUpdateUpdater->setDistributionFolderPath(sharePath);
}

void ToolConfigurationCommand::onOtherRadioButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onOtherRadioButtonClicked] : Method started");
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    m_pUpdateUpdater->setDeploymentMode(kModeOther);
    setRadioButtonState(L"LocalRadioButton", false);
    setRadioButtonState(L"A2ARadioButton", false);
    setRadioButtonState(L"OtherRadioButton", true);
    updateDataForControl(kDistributionFolder, m_pUpdateUpdater->getDistributionFolderPath(), false);
}

void ToolConfigurationCommand::onDistributionFolderPathChanged(QString qstrValue)
{
    trace(L"[ToolConfigurationCommand::onDistributionFolderPathChanged] : Method started");
    if (m_pUpdateUpdater == nullptr || !m_dataManager.isAvailable())
        return;
    const ACE_WString text = toWide(qstrValue);
    updateDataForControl(kDistributionFolder, text);
    m_pUpdateUpdater->setDistributionFolderPath(text);
}

void ToolConfigurationCommand::onTaskTimeEditChanged(const QTime& taksTime)
{
    trace(L"[ToolConfigurationCommand::onTaskTimeEditChanged] : Method started");
    // hh:mm:ss; an invalid time gives the empty text.
    const ACE_WString text = toWide(taksTime.toString(Qt::TextDate));
    // The store and the record are updated independently; either may be unavailable.
    if (m_pUpdateUpdater != nullptr)
        m_pUpdateUpdater->setTaskTime(text);
    if (m_dataManager.isAvailable())
        m_dataManager->setData(ID(kTaskTimeUri), BString(text));
}

void ToolConfigurationCommand::onConfigurationTestButtonClicked()
{
    trace(L"[ToolConfigurationCommand::onConfigurationTestButtonClicked] : Method started");
    // Falls back to the default when the URI gives an empty path.
    ACE_WString tmpPath(kUpdateTmpFileDefault);
    if (m_dataManager.isAvailable())
    {
        m_dataManager->getString(ID(kUpdateTmpFileUri), tmpPath);
        if (tmpPath.is_empty())
            tmpPath = kUpdateTmpFileDefault;
    }
    if (m_pUpdateUpdater != nullptr)
        m_pUpdateUpdater->save(tmpPath);
    if (m_dataManager.isAvailable())
        m_dataManager->setString(controlUri(ACE_WString(kActivePreparateur)), tmpPath);

    // The command is made and initialised here and destroyed at the end of the method.
    OnLineUpdateCommand onLineUpdateCommand(QStringLiteral("WC_ONLINEUPDATECOMMAND"));
    onLineUpdateCommand.init();
}

// ---------------------------------------------------------------------------------------------
// OK helpers

void ToolConfigurationCommand::saveUsersAndApp2App(std::string& written)
{
    // Cleared first, so every early return reads as not saved.
    written.clear();
    // The lock is held through the whole save.
    ACE_Guard<ACE_Thread_Mutex> guard(m_storesMutex);

    if (m_pUsersUpdater == nullptr)
        return;

    // The published users go into the store read in place, under the data manager's lock (the
    // store does not call the data manager): nothing is copied out. A missing user set leaves
    // the list empty.
    m_pUsersUpdater->removeAllUsers();
    const ACE_WString empty;
    m_dataManager->readSet(ID(kUserSetUri), [this, &empty](const BSet& userSet) {
        for (int i = 0; i < userSet.size(); ++i)
        {
            // A missing entry or one of another kind gives an empty user, which the store refuses.
            StringUtilities::NumberBuffer text;
            // Users are looked up by index, under the name withNumber builds from "User#" and i.
            const BSet* user =
                userSet.findSet(StringUtilities::withNumber(L"User#", static_cast<unsigned int>(i), text));
            // field returns a reference into the user set, or to `empty`, which outlives every use
            // of the lambda.
            const auto field = [user, &empty](std::wstring_view key) -> const ACE_WString& {
                const BData* value = user != nullptr ? user->find(key.data(), key.size()) : nullptr;
                return value != nullptr && value->type() == BData::eSTRING ? static_cast<const BString*>(value)->value()
                                                                           : empty;
            };
            using namespace std::string_view_literals;
            m_pUsersUpdater->addUser(field(L"name"sv), field(L"address"sv), field(L"phone"sv));
        }
    });

    // A value the dialog never showed keeps what the file holds.
    ACE_WString port = m_pUsersUpdater->getApp2AppPort();
    ACE_WString ip = m_pUsersUpdater->getApp2AppIP();
    ACE_WString dealerId = m_pUsersUpdater->getApp2AppDealerID();
    // getString returns 0 when it finds the value; otherwise the store's value read above stays in
    // place.
    m_app2AppValues.getString(L"App2AppPort", port);
    m_app2AppValues.getString(L"App2AppDealerID", dealerId);
    if (m_app2AppValues.getString(L"App2AppIP", ip) == 0)
    {
        const ACE_WString typedIp = ip;
        validateIP(ip);
        if (ip != typedIp)
            updateDataForControl(L"App2AppIP", ip);
    }

    m_pUsersUpdater->setApp2AppParams(port, ip, dealerId);
    if (!m_pUsersUpdater->save(written))
        warning(L"[ToolConfigurationCommand::onOKButtonClicked] : Cannot save users data!");
}

void ToolConfigurationCommand::saveOnlineUpdateAndTask(std::string& written)
{
    // m_pUpdateUpdater must not be null; onOKButtonClicked checks it before calling.
    written.clear();
    std::unique_ptr<OnLineUpdateCommand> onLineUpdate;
    {
        ACE_Guard<ACE_Thread_Mutex> guard(m_storesMutex);

        ACE_WString path;
        if (m_dataManager.isAvailable())
            m_dataManager->getString(ID(kUpdateFileUri), path);
        if (path.is_empty())
            path = kUpdateFileDefault;
        // The store is saved to the configured path even when it was loaded from the temporary
        // copy.
        if (!m_pUpdateUpdater->save(path, written))
            warning(L"[ToolConfigurationCommand::onOKButtonClicked] : Cannot save Preparateur data!");
        else if (m_dataManager.isAvailable())
            // A configuration test left the active path on its temporary copy; the saved file
            // is what a later rebuild must read.
            m_dataManager->setString(controlUri(ACE_WString(kActivePreparateur)), path);

        // Without its settings the online-update switch is unknown: the flag and the task stay.
        if (!m_pUpdateUpdater->isLoaded())
            return;

        // Made under the lock and destroyed after it is released.
        onLineUpdate = std::make_unique<OnLineUpdateCommand>(QString("WC_TOOLCONFIGURATION"));
        const bool enabled = m_pUpdateUpdater->getCheckInternet();
        // The published online-update switch follows the store's CheckInternet flag.
        if (m_dataManager.isAvailable())
            m_dataManager->setBool(ID(kEnableOnlineUpdateUri), enabled);

        // Enabled creates the scheduled task and disabled deletes it; either failure is only
        // logged.
        if (enabled)
        {
            if (!onLineUpdate->CreateScheduledTask())
                warning(L"[ToolConfigurationCommand::onOKButtonClicked] : The scheduller task for starting of the "
                        L"Preparateur module has not been created!");
        }
        else if (!onLineUpdate->DeleteScheduledTask())
        {
            warning(L"[ToolConfigurationCommand::onOKButtonClicked] : The scheduller task for starting of the "
                    L"Preparateur module has not been deleted!");
        }
    }
    // The command goes only once the lock is released.
    onLineUpdate.reset();
}
