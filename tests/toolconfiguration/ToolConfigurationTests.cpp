/*
 * Tests of ToolConfigurationCommand run through the ToolConfigurationTest fixture, which builds
 * the command with makeCommand, points configuration entries at settings files with setConfig and
 * reads the published records back as "state|text" strings with shown. Building the command loads
 * a workshop, a users and an update store from their files and publishes their fields to the data
 * manager. The tests then drive the command by rebuilding (createDMData with or without reset),
 * calling its slots, pressing OK or Cancel, running init step by step and posting CustomEvent file
 * reports. They check what is published, what is written back to the files and which components it
 * reaches. The stores, the data manager and the files are shared by all of these paths, so each
 * test sets them before the call it checks.
 */
#include "ToolConfigurationTestSupport.h"

#include "BEvent.h"
#include "CScheduledTaskHelper.h"
#include "EventRegistry.h"
#include "EventWait.h"
#include "LogCapture.h"
#include "ModalDriver.h"
#include "OnLineUpdateCommand.h"
#include "ScheduledTaskParams.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTime>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using Access = ToolConfigurationCommandTestAccess;
using Publication = ToolConfigurationTest;

// Relative path that is published as the active update file when no update file path is
// configured. The event tests also use it in place of an empty configured path.
const char* const kDefaultUpdatePath = "../../Data/User/OnLineUpdate/Preparateur.xml";
// Configuration entry holding the ini file's path. A missing file gives empty fields and does not
// stop publication.
const wchar_t* const kIniUri = L"data:/Configuration/MarvaneNet/Applet/ConfHF";
// A display-only value: when it holds '#', the part after the '#' is looked up as a text id.
const wchar_t* const kCountry = L"data:/Configuration/DoC/SoftInformation/InstallCountry";
// The version and the training-version values are joined by one space into the SerialNo record.
const wchar_t* const kVersion = L"data:/Configuration/DoC/SoftInformation/Version";
const wchar_t* const kFormation = L"data:/Configuration/DoC/SoftInformation/VersionFormation";

// In these records state 3 marks the editable fields from the stores, and state 19 marks the
// values taken from configuration, texts or the ini file.
TEST_F(Publication, RecordsShowTheFilesTheConfigurationAndTheIniFile)
{
    BSet update;
    update.setBool(L"OnlineUpdateActivated"_w, true);
    update.setString(L"DeploymentMode"_w, L"OTHER"_w);
    update.setString(L"DistributionFolderPath"_w, L"/srv/dist"_w);
    SettingsFiles::save(update, m_updatePath);
    const std::string ini = m_dir.file("Applet/conf_hf.ini");
    // The ini sections give HFconnection, IPaddress and Navigator1. There is no Nom_Browser2 key,
    // so Navigator2 is published empty instead of being left out.
    TempDir::write(ini, "[TEST]\nFlag_HF=1\nNetWork=192.168.1.4\n[REPROGRAMMATION]\nNom_Browser1=viewer\n");
    // Text "3" is what kVersion "V#3" names, so SerialNo becomes this text, a space and "F1". This
    // also checks that a character outside ASCII survives publication.
    m_text->setText(L"3"_w, wide("Three \xF0\x9D\x84\x9E"));
    setConfig(kIniUri, ini);
    setConfig(kVersion, "V#3");
    setConfig(kFormation, "F1");
    setConfig(L"data:/Configuration/MenuBar/ToolConfigData/DiagnosticURL", "http://diag");
    ToolConfigurationCommand& command = makeCommand();
    // Only DistributionFolderPath comes from the update file written above. The other editable
    // fields come from the fixture's own settings files.
    const std::pair<const char*, const char*> expected[] = {{"ProjectNumberEdit", "3|BN-42"},
                                                            {"CompanyNameEdit", "3|Garage du Pont"},
                                                            {"NameEdit", "3|Garage Ünal"},
                                                            {"StreetEdit", "3|1 rue Haute"},
                                                            {"TownPostCodeEdit", "3|69001|Lyon"},
                                                            {"PhoneNumberEdit", "3|0102030405"},
                                                            {"FaxNumberEdit", "3|0607080910"},
                                                            {"DistributionFolderPath", "3|/srv/dist"},
                                                            {"App2AppPort", "3|8080"},
                                                            {"App2AppIP", "3|10.0.0.7"},
                                                            {"App2AppDealerID", "3|D77"},
                                                            {"BrandCombo", "3|Marque A"},
                                                            {"SerialNo", "19|Three \xF0\x9D\x84\x9E F1"},
                                                            {"HFconnection", "19|1"},
                                                            {"IPaddress", "19|192.168.1.4"},
                                                            {"Navigator1", "19|viewer"},
                                                            {"Navigator2", "19|"},
                                                            {"DiagURL", "19|http://diag"}};
    for (const auto& [name, shownText] : expected)
        EXPECT_EQ(shown(name), shownText) << name;
    // CheckInternet follows OnlineUpdateActivated, which is true here. ASRMChk is false because no
    // control record was created for it.
    EXPECT_TRUE(flag("CheckInternet"));
    EXPECT_FALSE(flag("ASRMChk"));
    // The configured update path is published as the active one, unchanged.
    EXPECT_EQ(text(Uri::kActivePreparateur), m_updatePath);
    // The App2App address the command keeps for itself matches the one it published.
    EXPECT_EQ(Access::app2AppIP(command), "10.0.0.7");

    // No version texts: the separator alone; no ini file: empty fields.
    m_dataManager->removeData(ID(kVersion));
    // Both version values are removed, so SerialNo keeps only the joining space, "19| ".
    m_dataManager->removeData(ID(kFormation));
    setConfig(kIniUri, m_dir.file("missing.ini"));
    // Republishing without a reset reads the configuration again, so the removals and the new ini
    // path take effect on the same command.
    Access::createDMData(command, false);
    EXPECT_EQ(shown("SerialNo"), "19| ");
    EXPECT_EQ(shown("IPaddress"), "19|");
}

// Each case builds a new command, while texts set in earlier cases stay in m_text. Case three
// checks that a value without '#' is shown as it is, even though a text with the same id exists.
TEST_F(Publication, DisplayOnlyTextsNamingATextAreTranslated)
{
    // Value (null: absent), text id and text (null: none), record shown.
    const char* const cases[][4] = {{"abc#12", "12", "Frankreich", "19|Frankreich"},
                                    {"abc#13", nullptr, nullptr, "19|abc"},  // no such text: the part before '#'
                                    {"France", "France", "no", "19|France"}, // no '#': never looked up
                                    {nullptr, nullptr, nullptr, "19|"}};
    for (const auto& c : cases)
    {
        // The trace names the case by its value, or "absent" when the entry is removed.
        SCOPED_TRACE(c[0] != nullptr ? c[0] : "absent");
        if (c[0] != nullptr)
            setConfig(kCountry, c[0]);
        else
            m_dataManager->removeData(ID(kCountry));
        if (c[1] != nullptr)
            m_text->setText(wide(c[1]), wide(c[2]));
        makeCommand();
        EXPECT_EQ(shown("Country"), c[3]);
    }
}

// When the text component cannot be reached, "Deutsch#40" is not split at '#'. The BrandCombo
// record is not published at all, not even empty.
TEST_F(Publication, WithoutTheTextComponentTextsStayRawAndNoBrandListIsPublished)
{
    setConfig(L"data:/Configuration/DoC/SoftInformation/InstallLanguage", "Deutsch#40");
    makeUnreachable(ID(CBText::componentID));
    makeCommand();
    EXPECT_EQ(shown("Language"), "19|Deutsch#40");
    EXPECT_FALSE(has("BrandCombo"));
}

// Keys are padded to four digits and sorted, so "2", "10", "1", "0005" and "7" become 0001, 0002,
// 0005, 0007, 0010. Key "7" has no text and nothing is stored under "0007", so its label is empty.
TEST_F(Publication, BrandItemsArePaddedAndSortedAndTheStoredDefaultIsSelected)
{
    BSet brands;
    for (const char* key : {"2", "10", "1", "0005", "7"})
        brands.setString(wide(key), wide(std::string("label ") + key));
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kBrands), brands), 0);
    m_text->setText(L"1"_w, L"One"_w);
    m_text->setText(L"2"_w, L"Two"_w);
    m_text->setText(L"10"_w, L"Ten"_w);
    ToolConfigurationCommand& command = makeCommand();
    // Labels come from the texts, defaulting to the label under the padded key: only "0005" has one.
    EXPECT_EQ(brandItems(), "0001=One 0002=Two 0005=label 0005 0007= 0010=Ten ");
    // The selected item's label is published and also becomes the workshop store's default brand.
    EXPECT_EQ(shown("BrandCombo"), "3|One");
    EXPECT_EQ(utf8(Access::workshop(command)->getDefaultBrand()), "One");

    // The stored default "10" matches item 0010 once padded. So a republication without reset
    // selects "Ten".
    SettingsFiles::writeWorkshop(m_workshopPath, {{"nom", "Garage"}, {"default_brand", "10"}});
    Access::createDMData(command, false);
    EXPECT_EQ(shown("BrandCombo"), "3|Ten");

    // Without brand data both the item list and the selection are published empty. The record
    // itself stays published.
    ASSERT_EQ(m_dataManager->removeData(ID(Uri::kBrands)), 0);
    Access::createDMData(command, false);
    EXPECT_EQ(brandItems(), "");
    EXPECT_EQ(shown("BrandCombo"), "3|");
}

// A settings file ('w'orkshop, 'u'sers, u'p'date) that is missing or malformed.
struct BrokenFileCase
{
    // Used as the instance name of the test.
    const char* label;
    // 'w', 'u' or 'p' chooses the workshop, users or update path in the test body.
    char file;
    bool malformed; // else missing; publication stops only at a malformed file
};

class BrokenFile : public ToolConfigurationTest, public ::testing::WithParamInterface<BrokenFileCase>
{};

TEST_P(BrokenFile, PublicationStopsAtAStoreThatIsNotLoadedAndOkNeverOverwritesAMalformedFile)
{
    const BrokenFileCase& c = GetParam();
    // Picks the file under test from its letter. Any letter other than 'w' or 'u' means the update
    // file.
    const std::string path = c.file == 'w' ? m_workshopPath : c.file == 'u' ? m_usersPath : m_updatePath;
    // An unterminated element, so the XML cannot be parsed.
    const std::string broken = "<set><string key=\"nom\">unterminated";
    // The file is always removed first, so a missing file is the starting case and a malformed one
    // is written on top of it.
    std::filesystem::remove(path);
    if (c.malformed)
        TempDir::write(path, broken);
    ToolConfigurationCommand& command = makeCommand();

    // Every store is made whatever the others hold; publication stops at one not loaded.
    ASSERT_TRUE(Access::workshop(command) && Access::users(command) && Access::update(command));
    // A missing file still lets these records be published. A malformed one stops them all,
    // whichever of the three files it is.
    for (const char* name : {"ProjectNumberEdit", "App2AppIP", "BrandCombo", "TaskTimeEdit"})
        EXPECT_EQ(has(name), !c.malformed) << name;
    // ActivePreparateur is published whether or not the stores loaded.
    EXPECT_TRUE(has("ActivePreparateur"));
    const bool workshopMissing = c.file == 'w' && !c.malformed;
    if (workshopMissing)
    {
        // A missing workshop file publishes an empty but editable name.
        EXPECT_EQ(shown("NameEdit"), "3|");
    }
    // The task time reaches the data manager with or without an update store; no time, no text.
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kTaskTime), BString()), 0);
    // QTime(7, 5, 0) is written as "07:05:00".
    command.onTaskTimeEditChanged(QTime(7, 5, 0));
    EXPECT_EQ(text(Uri::kTaskTime), "07:05:00");
    if (!c.malformed)
    {
        // The update store's copy is checked only when no file is malformed.
        EXPECT_EQ(utf8(update().getTaskTime()), "07:05:00");
    }
    // An invalid QTime (the default-constructed one) publishes an empty text.
    command.onTaskTimeEditChanged(QTime());
    EXPECT_EQ(text(Uri::kTaskTime), "");

    // A name edit followed by OK. A malformed file must come out byte for byte the same, and a
    // missing workshop file is created holding the new name.
    command.onNameChanged(QStringLiteral("Neu"));
    command.onOKButtonClicked();
    if (c.malformed)
    {
        EXPECT_EQ(TempDir::read(path), broken);
    }
    if (workshopMissing)
    {
        EXPECT_EQ(SettingsFiles::stringAt(SettingsFiles::read(path), "nom"), "Neu");
    }
}

// Only the workshop file has a missing case. The other three cases cover a malformed file for each
// store.
INSTANTIATE_TEST_SUITE_P(Files, BrokenFile,
                         ::testing::Values(BrokenFileCase{"WorkshopMissing", 'w', false},
                                           BrokenFileCase{"WorkshopMalformed", 'w', true},
                                           BrokenFileCase{"UsersMalformed", 'u', true},
                                           BrokenFileCase{"UpdateMalformed", 'p', true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The first publication succeeds. Then the workshop file is broken and the data is republished
// without a reset.
TEST_F(Publication, AFailedRebuildKeepsWhatWasPublished)
{
    ToolConfigurationCommand& command = makeCommand();
    TempDir::write(m_workshopPath, "not xml at all");
    Access::createDMData(command, false);
    // The name published earlier stays, because the failed workshop store does not overwrite it.
    EXPECT_EQ(shown("NameEdit"), "3|Garage Ünal");
    // The other stores are still made afresh from their files.
    EXPECT_TRUE(Access::users(command)->isLoaded() && Access::update(command)->isLoaded());
    EXPECT_FALSE(Access::workshop(command)->isLoaded());
}

// With an empty configured update path, a reset publishes the default path as the active one. The
// update store is left not loaded.
TEST_F(Publication, AResetWithoutAConfiguredSettingsPathMakesTheDefaultOneActive)
{
    ToolConfigurationCommand& command = makeCommand();
    setConfig(Uri::kUpdateFile, "");
    Access::createDMData(command, true);
    EXPECT_EQ(text(Uri::kActivePreparateur), kDefaultUpdatePath);
    EXPECT_FALSE(update().isLoaded());
}

// One init step is made unreachable. The case gives the exact log line expected and how many steps
// were done before init stopped.
struct InitCase
{
    const char* label;
    const wchar_t* unreachable;
    const char* message; // null: init succeeds
    int reached;         // steps done: registration, message boxes, texts, update agent
};

class Init : public ToolConfigurationTest, public ::testing::WithParamInterface<InitCase>
{};

TEST_P(Init, StopsAtTheFirstMissingPieceAndTheDestructorUnregisters)
{
    const InitCase& c = GetParam();
    // The component is made unreachable before the command is built, so init meets the gap.
    if (c.unreachable != nullptr)
        makeUnreachable(ID(c.unreachable));
    ToolConfigurationCommand& command = makeCommand();

    LogCapture log;
    // init returns true only in the case that expects no message.
    EXPECT_EQ(command.init(), c.message == nullptr);
    EXPECT_TRUE(c.message == nullptr || log.contains(c.message)) << c.message;
    // Registration for CustomEvent is the first step, so every case but NoWatcher (0 steps) is
    // registered. This holds both by the command's own flag and by EventRegistry under m_ID.
    EXPECT_EQ(command.isRegistered(), c.reached >= 1);
    EXPECT_EQ(EventRegistry::instance().isRegistered(typeid(CustomEvent).name(),
                                                     static_cast<Handler<CustomEvent>*>(&command),
                                                     ToolConfigurationCommand::m_ID),
              c.reached >= 1);
    // The update agent is acquired only when all four steps are done.
    EXPECT_EQ(Access::updateAgentAcquired(command), c.reached == 4);

    // Destroying the command logs an unregister failure only when it never registered.
    m_command.reset();
    EXPECT_EQ(log.contains("[ToolConfigurationCommand::~ToolConfigurationCommand] : Failed to unregister for "
                           "CustomEvent."),
              c.reached == 0);
    // After destruction no handler is left under m_ID, so the post reaches none and returns 0.
    EXPECT_EQ(BEvent<CustomEvent>::post(ToolConfigurationCommand::m_ID, CustomEvent(668, wide(m_workshopPath))), 0);
}

// The order of the cases follows init's order: watcher proxy, message box manager, texts, update
// agent. Each message must match the log line exactly.
INSTANTIATE_TEST_SUITE_P(
    Steps, Init,
    ::testing::Values(InitCase{"AllPresent", nullptr, nullptr, 4},
                      InitCase{"NoWatcher", CQ17FileSystemWatcher::componentID,
                               "[ToolConfigurationCommand::init()] : Failed to get proxy to Q17FilSystemWatcher.", 0},
                      InitCase{"NoMessageBoxManager", CMessageBoxManager::componentID,
                               "[ToolConfigurationCommand::init()] Message Box Manager cannot be initialized.", 1},
                      InitCase{"NoText", CBText::componentID,
                               "[ToolConfigurationCommand::init()] BText cannot be initialized.", 2},
                      InitCase{"NoUpdateAgent", CProcStartUpdateAgent::componentID,
                               "[ToolConfigurationCommand::init()] Cannot get proxy to ProcStartUpdateAgent.", 3}),
    [](const auto& info) { return std::string(info.param.label); });

// File-changed events, named by the path they carry.
struct EventCase
{
    // A key into the paths map in the test, not a path itself.
    const char* path;
    // Type 668 makes the command rebuild for a settings file. Type 667 leaves the command
    // unchanged.
    int type;
    // Whether the workshop and users fields are expected to be published again.
    bool rebuilt;
};

class FileEvent : public ToolConfigurationTest, public ::testing::WithParamInterface<EventCase>
{};

TEST_P(FileEvent, RebuildsForTheSettingsFilesAndListsTheUsersAgainForTheUsersFile)
{
    const EventCase& c = GetParam();
    const std::map<std::string, std::string> paths = {{"Workshop", m_workshopPath},
                                                      {"Users", m_usersPath},
                                                      {"DefaultUpdate", kDefaultUpdatePath},
                                                      {"Other", m_dir.file("Data/User/Other.xml")}};
    // The watcher comes from its library, as in the host.
    destroyComponent(ID(CQ17FileSystemWatcher::componentID));
    ToolConfigurationCommand& command = makeCommand();
    // Changed before init, so the watcher never reports them itself.
    SettingsFiles::writeWorkshop(m_workshopPath, {{"nom", "Renamed"}});
    SettingsFiles::App2App app2App;
    app2App.port = "9090";
    SettingsFiles::writeUsers(m_usersPath, {kLukasz}, app2App);
    // An empty user set is published, so any users seen afterwards were written by the event.
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kUserSet), BSet()), 0);
    ASSERT_TRUE(command.init());
    // The default update path stands in for an empty configured one.
    if (std::string(c.path) == "DefaultUpdate")
        setConfig(Uri::kUpdateFile, "");

    // A return of 1 means the one registered handler was reached.
    EXPECT_EQ(BEvent<CustomEvent>::post(ToolConfigurationCommand::m_ID, CustomEvent(c.type, wide(paths.at(c.path)))),
              1);
    // A rebuild reads every store again. One report of the workshop or update file also refreshes
    // the users' App2App port.
    EXPECT_EQ(shown("NameEdit"), c.rebuilt ? "3|Renamed" : "3|Garage Ünal");
    EXPECT_EQ(shown("App2AppPort"), c.rebuilt ? "3|9090" : "3|8080");
    // Only a type-668 report of the users file publishes the user list again.
    const bool usersFile = std::string(c.path) == "Users" && c.type == 668;
    EXPECT_EQ(publishedUsers(*m_dataManager), usersFile ? std::vector<User>{kLukasz} : std::vector<User>{});
}

INSTANTIATE_TEST_SUITE_P(Paths, FileEvent,
                         ::testing::Values(EventCase{"Workshop", 668, true}, EventCase{"Users", 668, true},
                                           EventCase{"DefaultUpdate", 668, true}, EventCase{"Other", 668, false},
                                           EventCase{"Users", 667, false}),
                         [](const auto& info) {
                             // Names each instance by key and type, for example "Users667".
                             return std::string(info.param.path) + std::to_string(info.param.type);
                         });

using Command = ToolConfigurationCommand;

const char* const kFolder = "DistributionFolderPath";
// Share path that the A2A mode shows and that an A2A click stores as the distribution folder.
const std::string kShare = "\\\\10.0.0.7\\TLD_REPOSITORY";

using UpdateModeTest = ToolConfigurationTest;

// LOCAL and A2A show a folder fixed by the mode in state 2, leaving the stored folder alone. OTHER
// shows the stored folder in state 3. A click on A2A stores the share, so a later click on Other
// shows the share as editable.
TEST_F(UpdateModeTest, ModeOfTheFileAndRadioButtonsSelectTheFolderShown)
{
    using Click = void (Command::*)();
    const Click local = &Command::onLocalRadioButtonClicked;
    const Click a2a = &Command::onA2ARadioButtonClicked;
    const Click other = &Command::onOtherRadioButtonClicked;
    const struct
    {
        const char* fileMode;
        std::vector<Click> clicks;
        // One '1' or '0' per button, in the order Local, A2A, Other.
        const char* radios; // Local, A2A, Other
        std::string folder;
        const char* mode;
        std::string stored;
    } cases[] = {{"LOCAL", {}, "100", "2|/var/local/repo", "LOCAL", "/srv/dist"},
                 {"A2A", {}, "010", "2|" + kShare, "A2A", "/srv/dist"},
                 {"OTHER", {}, "001", "3|/srv/dist", "OTHER", "/srv/dist"},
                 // Unknown modes (letter case counts) keep the buttons from before (LOCAL).
                 {"local", {}, "100", "3|/srv/dist", "local", "/srv/dist"},
                 {"OTHER", {local}, "100", "2|/var/local/repo", "LOCAL", "/srv/dist"},
                 {"OTHER", {a2a}, "010", "2|" + kShare, "A2A", kShare},
                 {"OTHER", {a2a, other}, "001", "3|" + kShare, "OTHER", kShare}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fileMode) + " then " + std::to_string(c.clicks.size()) + " clicks to " + c.mode);
        // The command is first built from a default update file. The case's mode is then written
        // and applied by a republication without reset.
        SettingsFiles::writeUpdate(m_updatePath);
        Command& command = makeCommand();
        SettingsFiles::Update update;
        update.mode = c.fileMode;
        SettingsFiles::writeUpdate(m_updatePath, update);
        Access::createDMData(command, false);
        // Calls each slot through its member pointer, in the listed order.
        for (const Click click : c.clicks)
            (command.*click)();
        EXPECT_EQ(radios(), c.radios);
        EXPECT_EQ(shown(kFolder), c.folder);
        EXPECT_EQ(utf8(this->update().getDeploymentMode()), c.mode);
        EXPECT_EQ(utf8(this->update().getDistributionFolderPath()), c.stored);
    }
}

// The first dialog is closed without a choice, which leaves the LOCAL folder in state 2. The
// second one accepts a real folder. The folder is then published as editable and stored, and the
// stored mode stays LOCAL.
TEST_F(UpdateModeTest, ChosenFolderIsPublishedEditableWhateverTheMode)
{
    Command& command = makeCommand();
    bool opened = false;
    // Runs when a modal widget is shown, and records whether it was a file dialog.
    ModalDriver::whenShown([&opened](QWidget& modal) {
        opened = qobject_cast<QFileDialog*>(&modal) != nullptr;
        modal.close();
    });
    command.onFolderBrowserButtonClicked();
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown(kFolder), "2|/var/local/repo");

    const std::string chosen = m_dir.file("Repository");
    std::filesystem::create_directories(chosen);
    ModalDriver::whenShown([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr)
        {
            modal.close();
            return;
        }
        // Answers as the dialog itself does on accept: the selection, then the result.
        emit dialog->fileSelected(QString::fromStdString(chosen));
        // Ends the dialog as accepted, after the selection signal has been sent.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    command.onFolderBrowserButtonClicked();
    EXPECT_EQ(shown(kFolder), "3|" + chosen);
    EXPECT_EQ(utf8(update().getDistributionFolderPath()), chosen);
    EXPECT_EQ(utf8(update().getDeploymentMode()), "LOCAL");
}

// With no data manager, the slots change neither the stores nor the cached App2App values. The
// recording mode also stays off.
TEST_F(UpdateModeTest, WithoutTheDataManagerSlotsChangeNothing)
{
    // No library holds the data manager: once destroyed, it cannot be reached again.
    destroyDataManager();
    Command& command = makeCommand();
    // The stores come from the default paths: an empty workshop, no users or update file.
    WorkshopInfoUpdater* workshop = Access::workshop(command);
    ASSERT_TRUE(workshop->isLoaded());
    EXPECT_FALSE(Access::users(command)->isLoaded());
    EXPECT_FALSE(Access::update(command)->isLoaded());

    // Closes any modal the slots open, such as the folder dialog, so the test does not block.
    ModalDriver::whenShown([](QWidget& modal) { modal.close(); });
    command.onNameChanged(QStringLiteral("Other"));
    command.onTownOrPostCodeChanged(QStringLiteral("1"), QStringLiteral("2"));
    command.onIPAddressChanged(QStringLiteral("1.2.3.4"));
    command.onLocalRadioButtonClicked();
    command.onA2ARadioButtonClicked();
    command.onOtherRadioButtonClicked();
    command.onDistributionFolderPathChanged(QStringLiteral("/typed"));
    command.onCheckInternetChecked(true);
    command.onTaskTimeEditChanged(QTime(7, 5, 0));
    command.onRecordingModeChecked(true);
    command.onFolderBrowserButtonClicked();
    EXPECT_EQ(utf8(workshop->getName() + workshop->getTown()), "");
    EXPECT_EQ(Access::app2AppValue(command, "App2AppIP"), "<missing>");
    EXPECT_FALSE(Access::recordingMode(command));
}

using CommitTest = ToolConfigurationTest;

// Builds the task parameters from the data manager and asks whether the task exists for the
// current user. The query itself must succeed.
bool taskExists()
{
    ScheduledTaskParams params = getScheduledTaskParamsFromDM();
    CScheduledTaskHelper helper(params);
    bool exists = false;
    bool denied = false;
    EXPECT_TRUE(helper.checkTaskAvailableForCurrentUser(exists, denied));
    return exists;
}

TEST_F(CommitTest, RecordingModeFollowsTheBoxAndOkSetsTheLogLevelFromIt)
{
    // The control is set before building, so the command starts with recording mode on.
    ASSERT_EQ(m_dataManager->createData(control("ASRMChk"), BBool(true)), 0);
    ToolConfigurationCommand& command = makeCommand();
    EXPECT_TRUE(Access::recordingMode(command));
    EXPECT_TRUE(flag("ASRMChk"));
    // A toggle remembers the value from before it; a reset publishes the remembered value.
    command.onRecordingModeChecked(false);
    EXPECT_TRUE(Access::recordingMode(command));
    EXPECT_FALSE(flag("ASRMChk"));
    command.onRecordingModeChecked(true);
    EXPECT_FALSE(Access::recordingMode(command));
    EXPECT_TRUE(flag("ASRMChk"));
    Access::createDMData(command, true);
    EXPECT_FALSE(flag("ASRMChk"));

    // OK takes the box as it is and closes the dialog.
    TesselLog_Static::setLevel_static(0);
    // OK reads the box from the data manager. True gives log level 10, turns recording mode on and
    // closes the dialog once.
    ASSERT_EQ(m_dataManager->setBool(control("ASRMChk"), true), 0);
    command.onOKButtonClicked();
    EXPECT_EQ(TesselLog_Static::getLevel_static(), 10);
    EXPECT_TRUE(Access::recordingMode(command));
    EXPECT_EQ(m_mediator->closeCount(), 1);
}

// Users are taken by number, "User#0" up to the set's size, whatever the set's order; an entry
// that is missing or not a set gives an empty user, a field of another kind an empty text.
TEST_F(CommitTest, OkWritesThePublishedUsersInPlaceOfTheOldOnes)
{
    SettingsFiles::writeUsers(m_usersPath,
                              {kAnna, kBruno, kClara, {"Dora", "4 Road", "0404"}, {"Emil", "5 Road", "0505"}});
    ToolConfigurationCommand& command = makeCommand();
    // The mediator is made unreachable after building, and OK must still write the users file.
    makeUnreachable(ID(CMediator::componentID)); // OK saves without a mediator
    const auto entry = [](const User& user) {
        BSet set;
        set.setString(L"name"_w, wide(user.name));
        set.setString(L"address"_w, wide(user.address));
        set.setString(L"phone"_w, wide(user.phone));
        return set;
    };
    // A user without a name is left out of the file.
    const User noName{"", "no name", "0000"}; // not written
    const User clara{"Clara", "", ""};
    BSet published;
    published.setSet(L"User#1"_w, entry(noName));
    published.setSet(L"User#0"_w, entry(kLukasz));
    // An entry that is not a set gives an empty user, which has no name and so is left out.
    published.setString(L"User#2"_w, L"not a user"_w);
    BSet numberPhone = entry(clara);
    // A phone stored as a number becomes an empty phone, so Clara is written with empty fields.
    numberPhone.setInt(L"phone"_w, 42);
    published.setSet(L"User#3"_w, numberPhone);
    std::vector<User> expected{kLukasz, clara};
    // Keys "User#10" and "User#11" sort before "User#2" as text. Taking users by number keeps them
    // after User#9.
    for (int n = 4; n < 12; ++n) // keys of two digits too
    {
        expected.push_back({"User " + std::to_string(n), "", ""});
        published.setSet(wide("User#" + std::to_string(n)), entry(expected.back()));
    }
    // "Extra" raises the size to 13, so User#0 to User#12 are looked up. User#12 does not exist
    // and adds nobody.
    published.setSet(L"Extra"_w, entry({"Not numbered", "", ""})); // counted, never taken
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kUserSet), published), 0);
    command.onOKButtonClicked();
    EXPECT_EQ(SettingsFiles::usersIn(m_usersPath), expected);

    // With no published user set, OK writes an empty users list.
    ASSERT_EQ(m_dataManager->removeData(ID(Uri::kUserSet)), 0);
    command.onOKButtonClicked();
    EXPECT_EQ(SettingsFiles::usersIn(m_usersPath), std::vector<User>());
}

TEST_F(CommitTest, App2AppEditsAreSavedOnOkWithTheAddressNormalisedAndShownAgainWhenChanged)
{
    const struct
    {
        const char* typed;
        const char* saved;
    } cases[] = {{"010.001.002.003", "10.1.2.3"},
                 {"192.168.1.20", "192.168.1.20"},
                 {"10.a.0.1", "10.0.0.1"},
                 {"1..2", "1.0.2"},
                 {"1.", "1.0"},
                 {"", "0"},
                 {"300.1.1.1", "300.1.1.1"},
                 {" 7 .+8.-09.2147483648", "7.8.-9.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ToolConfigurationCommand& command = makeCommand();
        // The edits go to the cache and are published as typed, with the dealer ID empty.
        command.onPortChanged(QStringLiteral("9090"));
        command.onIPAddressChanged(QString::fromUtf8(c.typed));
        command.onDealerIDChanged(QString());
        EXPECT_EQ(shown("App2AppPort") + " " + shown("App2AppIP") + " " + shown("App2AppDealerID"),
                  std::string("3|9090 3|") + c.typed + " 3|");
        // Before OK the edits wait in the cache; the share address and the store keep the file's.
        EXPECT_EQ(Access::app2AppValue(command, "App2AppIP"), c.typed);
        // Before OK, the command's share address and the users store still hold the file's
        // address.
        EXPECT_EQ(Access::app2AppIP(command) + " " + utf8(Access::users(command)->getApp2AppIP()), "10.0.0.7 10.0.0.7");
        // A marker state: a republication writes the editable state 3 again.
        BSet marked = record("App2AppIP");
        // State 19 is set by hand as a marker. It is replaced by state 3 only when OK publishes
        // the field again.
        marked.setInt(L"state"_w, 19);
        ASSERT_EQ(m_dataManager->setData(control("App2AppIP"), marked), 0);

        command.onOKButtonClicked();
        EXPECT_EQ(app2AppIn(m_usersPath), std::string("9090 ") + c.saved + " ");
        const bool changed = std::string(c.typed) != c.saved;
        // The field is published again only when the saved form differs from the typed one.
        // Otherwise the marker stays.
        EXPECT_EQ(shown("App2AppIP"), (changed ? "3|" : "19|") + std::string(changed ? c.saved : c.typed));
        // The cache keeps the typed text even after OK.
        EXPECT_EQ(Access::app2AppValue(command, "App2AppIP"), c.typed);
        // Restores the users file before the next case, because each case builds a new command
        // from it.
        SettingsFiles::writeUsers(m_usersPath, {kAnna, kBruno, kClara});
    }
}

TEST_F(CommitTest, OkSavesTheOnlineUpdateSettingAndMakesTheTaskFollowIt)
{
    ToolConfigurationCommand& command = makeCommand();
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled);
        // Run true then false: the first OK creates the task and the second one removes it.
        command.onCheckInternetChecked(enabled);
        EXPECT_EQ(flag("CheckInternet"), enabled);
        command.onOKButtonClicked();
        EXPECT_EQ(taskExists(), enabled);
        // Starts at the opposite value, so a missing key fails the check.
        bool saved = !enabled;
        SettingsFiles::read(m_updatePath).getBool(L"OnlineUpdateActivated"_w, saved);
        EXPECT_EQ(saved, enabled);
    }
}

// The workshop folder is replaced by a plain file, so saving the workshop cannot succeed.
TEST_F(CommitTest, AFailedWorkshopSaveStillSavesTheOtherFilesAndCloses)
{
    // The workshop file in a folder of its own, which a file then takes the place of.
    setConfig(Uri::kWorkshopFile, m_dir.file("Garage/InformationsGarage.xml"));
    SettingsFiles::writeWorkshop(m_dir.file("Garage/InformationsGarage.xml"), {{"nom", "Garage"}});
    ToolConfigurationCommand& command = makeCommand();
    std::filesystem::remove_all(m_dir.path() / "Garage");
    TempDir::write(m_dir.file("Garage"), "in the way");
    command.onNameChanged(QStringLiteral("Lost"));
    command.onPortChanged(QStringLiteral("7070"));
    command.onCheckInternetChecked(true);
    LogCapture log;

    command.onOKButtonClicked();
    EXPECT_TRUE(log.contains("[ToolConfigurationCommand::onOKButtonClicked] : Cannot save workshop data!",
                             TesselLog_Static::eWARNING));
    // The users file still gets the new port, with the address and dealer ID from before.
    EXPECT_EQ(app2AppIn(m_usersPath), "7070 10.0.0.7 D77");
    EXPECT_TRUE(taskExists());
    EXPECT_EQ(m_mediator->closeCount(), 1);
}

// The users list is published once by Cancel and once by a change of the users file.
TEST_F(Publication, CancelAndAChangedUsersFilePublishTheUsersOnce)
{
    ToolConfigurationCommand& command = makeCommand();
    ASSERT_TRUE(command.init());
    int userSetWrites = 0;
    // Counts only writes to the user set record.
    const int listener =
        m_dataManager->addListener([&userSetWrites](const ID& uri) { userSetWrites += uri == ID(Uri::kUserSet); });
    // Cancel publishes the user list once.
    command.onCancelButtonClicked();
    EXPECT_EQ(userSetWrites, 1);
    // A type-668 report of the users file publishes it once more.
    EXPECT_EQ(BEvent<CustomEvent>::post(ToolConfigurationCommand::m_ID, CustomEvent(668, wide(m_usersPath))), 1);
    EXPECT_EQ(userSetWrites, 2);
    m_dataManager->removeListener(listener);
    // The list published at the end is the one from the fixture's users file.
    EXPECT_EQ(publishedUsers(*m_dataManager), (std::vector<User>{kAnna, kBruno, kClara}));
}

// The file: 'w'orkshop, 'u'sers or u'p'date.
class OwnSave : public ToolConfigurationTest, public ::testing::WithParamInterface<char>
{};

// The watcher's reports of OK's own save leave the dialog as it is; an outside edit of the same
// file rebuilds it, and so does a later return to the saved content.
TEST_P(OwnSave, ReportOfOwnSaveRebuildsNothingWhileAnOutsideEditDoes)
{
    // After OK's own save, reports of that file cause no data-manager writes, even a second time.
    // An outside edit causes writes, and so does an outside write that brings back the saved
    // bytes.
    const char file = GetParam();
    const std::string path = file == 'w' ? m_workshopPath : file == 'u' ? m_usersPath : m_updatePath;
    ToolConfigurationCommand& command = makeCommand();
    ASSERT_TRUE(command.init());
    command.onOKButtonClicked();
    const std::string saved = TempDir::read(path);
    int writes = 0;
    const int listener = m_dataManager->addListener([&writes](const ID&) { ++writes; });
    // Clears the counter, posts one type-668 report for the file and returns how many writes
    // followed.
    const auto report = [&] {
        writes = 0;
        EXPECT_EQ(BEvent<CustomEvent>::post(ToolConfigurationCommand::m_ID, CustomEvent(668, wide(path))), 1);
        return writes;
    };
    EXPECT_EQ(report(), 0);
    EXPECT_EQ(report(), 0) << "a second report of the same save";

    if (file == 'w')
        SettingsFiles::writeWorkshop(path, {{"nom", "Renamed"}});
    else if (file == 'u')
        SettingsFiles::writeUsers(path, {kLukasz});
    else
        SettingsFiles::writeUpdate(path, SettingsFiles::Update{true, "OTHER", "/srv/other", "/var/repo", "09:15:00"});
    EXPECT_GT(report(), 0);
    if (file == 'w')
    {
        EXPECT_EQ(shown("NameEdit"), "3|Renamed");
    }
    TempDir::write(path, saved);
    EXPECT_GT(report(), 0) << "back to the saved content, but not by the dialog";
    m_dataManager->removeListener(listener);
}

INSTANTIATE_TEST_SUITE_P(Files, OwnSave, ::testing::Values('w', 'u', 'p'), [](const auto& info) {
    return std::string(info.param == 'w' ? "Workshop" : info.param == 'u' ? "Users" : "Update");
});

// init watches the files where they are, also in a folder whose name is not ASCII: an outside
// edit reaches the dialog through the watcher.
TEST_F(ToolConfigurationTest, FollowsOutsideEditsOfAFileInANonAsciiFolder)
{
    // The folder name mixes Latin and CJK letters, so the watcher has to handle a path that is not
    // ASCII.
    m_workshopPath = m_dir.file("Données Ünal 王/InformationsGarage.xml");
    setConfig(Uri::kWorkshopFile, m_workshopPath);
    SettingsFiles::writeWorkshop(m_workshopPath, {{"nom", "Garage Ünal"}});
    ToolConfigurationCommand& command = makeCommand();
    ASSERT_TRUE(command.init());
    ASSERT_EQ(shown("NameEdit"), "3|Garage Ünal");

    SettingsFiles::writeWorkshop(m_workshopPath, {{"nom", "Renamed"}});
    // Runs the event loop until the watcher's report has been handled and the new name is
    // published.
    processEventsUntil([&] { return shown("NameEdit") == "3|Renamed"; });
    EXPECT_EQ(shown("NameEdit"), "3|Renamed");
}

// Brand items are keyed by the padded brand key, in its order; a brand without a text shows the
// value under its padded key, and keys that pad alike make one item.
TEST_F(Publication, BrandItemsArePaddedSortedAndMergedWithTheirDefaultLabels)
{
    // "7" and "0007" both pad to 0007 and make one item, labelled with the value under "0007".
    // "12" has no text and nothing is stored under "0012", so its label is empty. Item 0002 shows
    // a text instead of its value "Two".
    BSet brands(10);
    brands.setString(L"12"_w, L"Twelve"_w);
    brands.setString(L"7"_w, L"Seven"_w);
    brands.setString(L"0007"_w, L"Zero seven"_w);
    brands.setString(L"2"_w, L"Two"_w);
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kBrands), brands), 0);
    ToolConfigurationCommand& command = makeCommand();
    EXPECT_EQ(brandItems(), "0002=Marque B 0007=Zero seven 0012= ");
    EXPECT_EQ(shown("BrandCombo"), "3|Marque B");
    // The key of the selected brand is stored as it appears in the set, "2", not padded.
    EXPECT_EQ(utf8(Access::workshop(command)->getDefaultBrandKey()), "2");

    // Without a text, a short key's own value is its text: "12" shows "Douze", not the item's label.
    BSet untexted(10);
    untexted.setString(L"12"_w, L"Douze"_w);
    untexted.setString(L"0012"_w, L"Twelve"_w);
    ASSERT_EQ(m_dataManager->createData(ID(Uri::kBrands), untexted), 0);
    // The reset republishes from the new brand set, and the selection moves to the item labelled
    // "Twelve".
    Access::createDMData(command, true);
    EXPECT_EQ(shown("BrandCombo"), "3|Twelve");
    // The stored default key is now "0012", the key under which the selected label is found.
    EXPECT_EQ(utf8(Access::workshop(command)->getDefaultBrandKey()), "0012");
}
}
