/*
 * Builds a throwaway environment for benchmark runs: a temporary folder holding the workshop,
 * users and update XML files plus an ini file, a component manager with the registered components,
 * data entries pointing at those files, and the controllers' factory. The run methods drive the
 * real controllers (open, OK, cancel, add, modify or delete a user), while the LowerBound and
 * Floor methods do only the parsing, serialising, dialog and map work of the same step, for
 * comparison. Some calls need a prepare step first: keepSavedDocuments before serialiseLowerBound,
 * prepareOkFloor before serialiseFloor, prepareUsersSlot before either users run,
 * writeTypedValueFile before the typed-file methods. Work passed to unmeasured is left out of the
 * count while counting is on.
 */
#include "BenchSetup.h"

#include "BBool.h"
#include "BDouble.h"
#include "BEvent.h"
#include "BInt.h"
#include "BString.h"
#include "CBText.h"
#include "CDataManager.h"
#include "CMediator.h"
#include "CMessageBoxManager.h"
#include "CProcStartUpdateAgent.h"
#include "CQ17FileSystemWatcher.h"
#include "CToolConfigControllersFactory.h"
#include "ComponentManagerFactory.h"
#include "CustomEvent.h"
#include "Dialog_ConfigurationTest.h"
#include "Dialog_EditDiagUserInfo.h"
#include "IComponentManager.h"
#include "QListViewItem.h"
#include "SafeWidgetDecorator.h"
#include "StringUtilities.h"
#include "TaskSchedulerSettings.h"
#include "TesselLog_Static.h"
#include "ToolConfigurationCommand.h"
#include "UsersCommand.h"
#include "WideString.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <ace/Thread_Manager.h>

#include <ini.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const wchar_t* const kWorkshopFileUri = L"data:/Configuration/MenuBar/WorkshopFile";
const wchar_t* const kUsersFileUri = L"data:/Configuration/DoC/FicheDiagnostic/FicheDiagParamsFileName";
const wchar_t* const kUpdateFileUri = L"data:/Configuration/MenuBar/PreparateurConfigFile";
const wchar_t* const kUpdateTmpFileUri = L"data:/Configuration/MenuBar/PreparateurConfigFileTmp";
const wchar_t* const kBrandsUri = L"data:/Configuration/DoC/Config_Accueil/Brands";
const wchar_t* const kIniFileUri = L"data:/Configuration/MarvaneNet/Applet/ConfHF";
// The tool's own configuration the dialog shows read-only, as a workshop machine has it.
const char* const kIniFile = "; tool network configuration\n"
                             "[TEST]\nFlag_HF=1\nNetWork=192.168.10.20\nTimeout=30\n"
                             "[REPROGRAMMATION]\nNom_Browser1=Navigateur atelier\nNom_Browser2=Navigateur secours\n"
                             "Chemin=/opt/reprog\n[LOG]\nNiveau=2\nTaille=1024\n";
const std::pair<const wchar_t*, const char*> kStaticConfig[] = {
    {L"data:/Configuration/MenuBar/ToolConfigData/DiagnosticURL", "https://diag.example/atelier"},
    {L"data:/Configuration/MenuBar/ToolConfigData/TargetURL", "https://target.example/vehicules"},
    {L"data:/Configuration/MenuBar/ToolConfigData/OrbisURL", "https://orbis.example/portail"},
    {L"data:/Configuration/DoC/FicheDiagnostic/FicheDiagServer", "fiches.example:8443"},
    {L"data:/Configuration/DoC/FicheDiagnostic/SMTPServer", "smtp.example:587"}};
const wchar_t* const kUserSetUri = L"data:/Auto/SystemMenu/Users/UserSet";
const int kFileChangedEvent = 668;
const char* const kAddedName = "Zoé Nouvelle";
const char* const kAddedAddress = "3 quai Saint-Vincent, 69001 Lyon";
const char* const kAddedPhone = "+33 4 78 00 00 99";
const char* const kChangedAddress = "8 place Bellecour, 69002 Lyon";

// Converts UTF-8 text to the wide string the data library takes.
ACE_WString w(const std::string& text)
{
    return WideString::fromUtf8(text);
}

// Frees a buffer the way pugixml frees the buffers it owns, so a document can take one over.
struct PugiFree
{
    void operator()(char* data) const { pugi::get_memory_deallocation_function()(data); }
};

// A file's bytes, followed by a NUL.
struct FileBytes
{
    // Allocated with pugixml's allocator, so a document can take it over and free it itself.
    std::unique_ptr<char[], PugiFree> data;
    std::size_t size = 0;
};

// The file's bytes, read the cheapest way: its size, then one read into a buffer of that size,
// not filled first.
FileBytes readAll(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Any failure to open, stat, allocate or read aborts the run, so no run ever measures a
    // partial file.
    if (fd < 0)
        std::abort();
    struct stat status;
    if (::fstat(fd, &status) != 0)
        std::abort();
    FileBytes bytes;
    bytes.size = static_cast<std::size_t>(status.st_size);
    // One byte more than the file, for the NUL written after the reads.
    bytes.data.reset(static_cast<char*>(pugi::get_memory_allocation_function()(bytes.size + 1)));
    if (!bytes.data)
        std::abort();
    std::size_t done = 0;
    // read may return fewer bytes than asked, so it loops until the stat size is in; a zero return
    // (the file ended sooner) aborts.
    while (done < bytes.size)
    {
        const ssize_t got = ::read(fd, bytes.data.get() + done, bytes.size - done);
        if (got <= 0)
            std::abort();
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.data[bytes.size] = '\0';
    return bytes;
}

// Collects pugixml's output into one string, in whatever chunks pugixml writes.
struct StringWriter : pugi::xml_writer
{
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

std::string serialise(const pugi::xml_document& document)
{
    StringWriter writer;
    // Raw format, without indentation or line breaks.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.text;
}

// The durable write a save does: temporary file, sync, rename, sync of the folder.
void writeDurably(const std::string& path, const std::string& bytes)
{
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the target in one step.
    std::string temporary = path + ".lbXXXXXX";
    const int file = ::mkstemp(temporary.data());
    if (file < 0)
        std::abort();
    bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // fsync runs even after a short write, so the file is always synced and closed; either failure
    // aborts before the rename.
    written = ::fsync(file) == 0 && written;
    ::close(file);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
        std::abort();
    const std::size_t slash = path.rfind('/');
    // Examples: "/d/f.xml" gives "/d", "/f.xml" gives "/", and "f.xml" gives ".".
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    // Syncing the folder records the rename itself; a folder that cannot be opened is skipped
    // without failing the write.
    const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
}

// Appends each leaf of `set` as a path key and its text, depth-first in the set's order; prefix
// "data:/Auto" and a set {A: {b: "x"}} give ("data:/Auto/A/b", "x"). Leaves that are neither sets
// nor strings get an empty value.
void flatten(const BSet& set, const std::wstring& prefix, std::vector<std::pair<std::wstring, std::wstring>>& out)
{
    for (int i = 0; i < set.size(); ++i)
    {
        const std::wstring key = prefix + L"/" + WideString::toStd(set.keyAt(i));
        const BData& value = set.valueAt(i);
        if (value.type() == BData::eSET)
            flatten(static_cast<const BSet&>(value), key, out);
        else if (value.type() == BData::eSTRING)
            out.emplace_back(key, WideString::toStd(static_cast<const BString&>(value).value()));
        else
            out.emplace_back(key, std::wstring());
    }
}

// Parses the file where it was read, as the data library does: the document takes the buffer
// over instead of copying it.
void parseFile(const std::string& path, pugi::xml_document& document)
{
    FileBytes bytes = readAll(path);
    if (!document.load_buffer_inplace_own(bytes.data.release(), bytes.size))
        std::abort();
}

// The element after `element` in document order below `root`, or null (a file as the data
// library writes it: elements only, text only in the value elements).
pugi::xml_node nextElement(pugi::xml_node element, const pugi::xml_node& root)
{
    // A value element's first child is its text, which is not an element, so the walk descends
    // only into sets. Otherwise it climbs to the nearest ancestor with a next sibling: under root
    // R holding <A>t</A><B><C>1</C></B>, the order is A, B, C, then null after climbing from C
    // through B to R.
    const pugi::xml_node child = element.first_child();
    if (child.type() == pugi::node_element)
        return child;
    for (; element != root; element = element.parent())
        if (const pugi::xml_node sibling = element.next_sibling())
            return sibling;
    return pugi::xml_node();
}

using Values = BenchSetup::Values;

// The number at the start of `text`, read as the data library reads numbers.
template <typename T>
T number(const char* text)
{
    // Errors are ignored: text not starting with a number leaves 0, and reading stops at the first
    // character that cannot belong to the number, so "42x" gives 42.
    T value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The least a load into the values' representation does: read and parse the file, then make
// each value (a heap object for a set, an ACE_WString owning each string's text) and key as the
// data library keeps them, in a flat list (no nesting, no checks), appended to `values` (which
// grows once, to hold them all).
void floorLoad(const std::string& path, Values& values)
{
    pugi::xml_document document;
    parseFile(path, document);
    const pugi::xml_node root = document.child("BSet");
    // The first pass only counts elements, so the reserve below covers them all before any Value
    // is made.
    std::size_t count = values.size();
    for (pugi::xml_node element = root.first_child(); element; element = nextElement(element, root))
        ++count;
    // Growth would move every Value, which copies inline keys; reserving first keeps each Value
    // where it was made.
    values.reserve(count);
    // Each byte widened on its own: cheaper than decoding UTF-8, so the floor stays a floor.
    std::wstring wide;
    // One buffer is reused and only grows; the returned length says how much of it belongs to the
    // text, since older, longer text may remain past it.
    const auto decode = [&wide](const char* text) {
        const std::size_t size = std::strlen(text);
        if (wide.size() < size)
            wide.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            wide[i] = static_cast<unsigned char>(text[i]);
        return size;
    };
    for (pugi::xml_node element = root.first_child(); element; element = nextElement(element, root))
    {
        const char* const name = element.name();
        const char* const text = element.child_value();
        const std::size_t keyLength = decode(element.attribute("key").value());
        auto& value = values.emplace_back(wide.data(), keyLength).value;
        // The element's name picks the type: 'S' then 'e' a set, any other 'S' a string, 'I' an
        // integer, 'D' a double, and anything else a boolean, true only when the text starts with
        // 't'.
        switch (name[0])
        {
        case 'S':
            // A nested set is made empty; its members follow as their own flat entries.
            if (name[1] == 'e')
                value = std::make_unique<BSet>(0);
            else
            {
                const std::size_t length = decode(text);
                value.emplace<BString>(wide.data(), length);
            }
            break;
        case 'I':
            value.emplace<BInt>(number<long>(text));
            break;
        case 'D':
            value.emplace<BDouble>(number<double>(text));
            break;
        default:
            value.emplace<BBool>(text[0] == 't');
            break;
        }
    }
    if (values.size() != count)
        std::abort();
}

// Example: 3 gives L"User#3", the key form of the published user set and of m_usersMap.
std::wstring userKey(int index)
{
    return L"User#" + std::to_wstring(index);
}

// What the benchmark's user `index` is called.
std::string userName(int index)
{
    // Numbered from one: index 0 gives number 1.
    return "Utilisateur n°" + std::to_string(index + 1);
}
}

// Work a run needs that is not measured: callgrind stops counting in here (scripts/bench).
extern "C" __attribute__((noipa)) void ptc_unmeasured_region(const std::function<void()>* work)
{
    (*work)();
    // The empty asm with a memory clobber comes after the call, so the call cannot become a tail
    // call and the work runs while this function is still on the stack.
    __asm__ volatile("" ::: "memory");
}

// Answers each modal dialog as soon as it shows, from the event loop its exec() runs.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QDialog& dialog)>;

    // Installed on the application, so it sees the show event of every dialog while it lives.
    explicit ModalAnswerer(Answer answer) : m_answer(std::move(answer)) { qApp->installEventFilter(this); }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        // The answer is queued rather than called here, so it runs later from the event loop the
        // dialog's exec() started, once the dialog is shown.
        if (dialog != nullptr && dialog->isModal())
            QMetaObject::invokeMethod(
                dialog, [this, dialog] { m_answer(*dialog); }, Qt::QueuedConnection);
        // Returning false lets the show event reach the dialog as usual.
        return false;
    }

private:
    Answer m_answer;
};

BenchSetup::BenchSetup(int brands) : m_typed(10)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ptc-bench-XXXXXX").string();
    // mkdtemp replaces the X's with a unique name and creates the folder; the subfolders take the
    // update files and the task files.
    m_dir = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(m_dir / "Data/User/OnLineUpdate");
    std::filesystem::create_directories(m_dir / "Tasks");

    m_manager = ComponentManagerFactory::getComponentManager();
    m_dataManager = CDataManager::registerWith(*m_manager);
    CDataManager* dataManager = m_dataManager;
    CBText* text = CBText::registerWith(*m_manager);
    CProcStartUpdateAgent* agent = CProcStartUpdateAgent::registerWith(*m_manager);
    // A component that fails to register aborts the setup.
    if (dataManager == nullptr || text == nullptr || agent == nullptr ||
        CQ17FileSystemWatcher::registerWith(*m_manager) == nullptr ||
        CMessageBoxManager::registerWith(*m_manager) == nullptr || CMediator::registerWith(*m_manager) == nullptr)
        std::abort();
    agent->setTestAnswer(0, 0);
    // Task files go to the temporary folder instead of the user's tasks folder.
    TaskSchedulerSettings::setTasksFolder((m_dir / "Tasks").string());
    TaskSchedulerSettings::setServiceState(0);

    // These entries point at the files writeFiles creates below, so the controllers read the
    // benchmark's own files.
    dataManager->createData(ID(kWorkshopFileUri), BString(w(path(File::Workshop))));
    dataManager->createData(ID(kUsersFileUri), BString(w(path(File::Users))));
    dataManager->createData(ID(kUpdateFileUri), BString(w(path(File::Update))));
    {
        std::ofstream(m_dir / "ConfHF.ini") << kIniFile;
        dataManager->createData(ID(kIniFileUri), BString(w((m_dir / "ConfHF.ini").string())));
        for (const auto& [uri, value] : kStaticConfig)
            dataManager->createData(ID(uri), BString(w(value)));
    }
    dataManager->createData(ID(kUpdateTmpFileUri),
                            BString(w((m_dir / "Data/User/OnLineUpdate/PreparateurTmp.xml").string())));
    BSet brandSet(10);
    // Brand keys run from "1" to `brands`, each with a string in the brand set and a text for
    // CBText under the same key.
    for (int n = 1; n <= brands; ++n)
    {
        const ACE_WString key = w(std::to_string(n));
        brandSet.setString(key, w("Brand " + std::to_string(n)));
        text->setText(key, w("Marque n°" + std::to_string(n)));
    }
    dataManager->createData(ID(kBrandsUri), brandSet);
    writeFiles(brands);

    TesselLog_Static::setLogFile(w((m_dir / "bench.log").string()));
    TesselLog_Static::setLevel_static(0);

    // Made after every component and data entry is in place.
    m_factory =
        std::make_unique<CToolConfigControllersFactory>(ID(L"proc:ProcToolConfiguration?ToolConfigControllersFactory"));
}

BenchSetup::~BenchSetup()
{
    // Order matters: the answerer stops filtering first, the controllers go before their factory,
    // ACE threads are waited for before the log file is closed and components destroyed, and the
    // folder is removed last.
    m_answerer.reset();
    m_users.reset();
    m_toolConfiguration.reset();
    m_factory.reset();
    ACE_Thread_Manager::instance()->wait();
    TesselLog_Static::setLogFile(ACE_WString());
    m_manager->destroyAllComponents();
    m_manager->release();
    TaskSchedulerSettings::setTasksFolder(std::string());
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string BenchSetup::path(File file) const
{
    // Any value other than Workshop and Users, Update included, gives the update file's path.
    switch (file)
    {
    case File::Workshop:
        return (m_dir / "Data/User/InformationsGarage.xml").string();
    case File::Users:
        return (m_dir / "Data/User/FicheDiagParams.xml").string();
    case File::Update:
        break;
    }
    return (m_dir / "Data/User/OnLineUpdate/Preparateur.xml").string();
}

void BenchSetup::writeFiles(int brands)
{
    BSet workshop(10);
    workshop.setString(w("numero_affaire"), w("0690042"));
    workshop.setString(w("raison_sociale"), w("Garage de la Croix-Rousse SARL"));
    workshop.setString(w("nom"), w("Garage Lefèvre & Fils"));
    workshop.setString(w("rue"), w("12 boulevard des Canuts"));
    workshop.setString(w("ville"), w("Lyon"));
    workshop.setString(w("codepostal"), w("69004"));
    workshop.setString(w("telephone"), w("+33 4 78 28 00 00"));
    workshop.setString(w("telecopie"), w("+33 4 78 28 00 01"));
    // The default brand is the middle one: 5 brands give "3", 1 brand gives "1".
    workshop.setString(w("default_brand"), w(std::to_string(brands / 2 + 1)));
    workshop.setBool(w("new_docuvia_mode"), true);
    BSet idp(10);
    idp.setString(w("issuer"), w("https://idp.example/realms/workshops"));
    idp.setString(w("clientId"), w("workshop-diagnostic"));
    idp.setString(w("redirectUri"), w("http://localhost:8765/callback"));
    idp.setString(w("scope"), w("openid profile workshop"));
    idp.setInt(w("tokenLifetime"), 3600);
    workshop.setSet(w("IDP_Infos"), idp);

    BSet users(10);
    const char* names[] = {"Łukasz Żółć", "王小明", "Anne-Sophie Lefèvre", "Jürgen Groß", "Ørjan Ærø"};
    // Twenty users, each named by cycling through five names with n modulo 5 and suffixed by n.
    for (int n = 1; n <= 20; ++n)
    {
        BSet user(10);
        user.setString(w("name"), w(std::string(names[n % 5]) + " " + std::to_string(n)));
        user.setString(w("address"), w(std::to_string(n) + " rue de la République, 69002 Lyon"));
        user.setString(w("telephone"), w("+33 4 78 00 00 " + std::to_string(10 + n)));
        users.setSet(w("user" + std::to_string(n)), user);
    }
    BSet attributes(10);
    attributes.setString(w("application"), w("vexa"));
    attributes.setString(w("service"), w("sfd"));
    attributes.setString(w("dealerId"), w("FR-069-00042"));
    BSet app2App(10);
    app2App.setString(w("Port"), w("8443"));
    app2App.setString(w("IP"), w("192.168.10.20"));
    app2App.setInt(w("NumRetries"), 3);
    app2App.setDouble(w("Timeout"), 3.0);
    app2App.setSet(w("RequestAttributes"), attributes);
    BSet content(10);
    content.setString(w("activation"), w("1"));
    content.setSet(w("users"), users);
    content.setSet(w("App2App"), app2App);

    BSet update(10);
    update.setBool(w("OnlineUpdateActivated"), false);
    update.setString(w("DeploymentMode"), w("LOCAL"));
    update.setString(w("DistributionFolderPath"), w("\\\\serveur-atelier\\distribution\\paquets"));
    update.setString(w("LocalDistributionFolderPath"), w((m_dir / "repository").string()));
    update.setString(w("FeedbackFolderPath"), w((m_dir / "repository/Feedback").string()));
    update.setString(w("UpdateRetrievalTime"), w("11:00:00"));
    update.setInt(w("ErrorCounter"), 2);
    update.setInt(w("MaxLogsNumber"), 10);
    update.setBool(w("LogDebug"), false);

    // Any failed save aborts before a run could read incomplete files.
    if (!workshop.save(w(path(File::Workshop)), false) || !content.save(w(path(File::Users)), false) ||
        !update.save(w(path(File::Update)), false))
        std::abort();
}

// Opens both controllers, presses OK, keeps the saved files as documents, then records every leaf
// published under data:/Auto as key and text for parseIniAndPublish; the controllers are closed at
// the end.
void BenchSetup::collectPublishedRecords()
{
    openKept();
    ok();
    keepSavedDocuments();
    BSet published(10);
    m_dataManager->getData(ID(L"data:/Auto"), published);
    flatten(published, L"data:/Auto", m_published);
    m_users.reset();
    m_toolConfiguration.reset();
}

void BenchSetup::prepareOkFloor()
{
    openKept();
    ok();
    // Keeps the published user set and the users file as loaded for serialiseFloor; either failing
    // aborts.
    if (m_dataManager->getData(ID(L"data:/Auto/SystemMenu/Users/UserSet"), m_publishedUsers) != 0 ||
        !m_usersContent.load(w(path(File::Users))))
        std::abort();
    keepSavedDocuments();
    m_users.reset();
    m_toolConfiguration.reset();
}

void BenchSetup::serialiseFloor()
{
    {
        // Builds the wait dialog and connects its cancel button, then drops both at the end of the
        // block.
        Dialog_ConfigurationTest waitDialog;
        QObject::connect(waitDialog.cancelButton(), &QPushButton::clicked, &waitDialog, [] {});
    }
    BSet& list = m_usersContent.editSet(StringUtilities::view(L"users"));
    const ACE_WString freeMark(L"0");
    // Copies each published user into the users file's entry: slot 0's "User#0" fills "user1", up
    // to twenty. The published "phone" fills the file's "telephone", and a missing user or field
    // writes "0".
    for (unsigned int slot = 0; slot < 20; ++slot)
    {
        StringUtilities::NumberBuffer userText;
        StringUtilities::NumberBuffer slotText;
        const BSet* user = m_publishedUsers.findSet(StringUtilities::withNumber(L"User#", slot, userText));
        BSet& fields = list.editSet(StringUtilities::withNumber(L"user", slot + 1, slotText));
        const auto text = [user, &freeMark](const wchar_t* key) -> const ACE_WString& {
            const BData* value = user != nullptr ? user->find(key, std::wcslen(key)) : nullptr;
            return value != nullptr && value->type() == BData::eSTRING ? static_cast<const BString*>(value)->value()
                                                                       : freeMark;
        };
        fields.setString(StringUtilities::view(L"name"), text(L"name"));
        fields.setString(StringUtilities::view(L"address"), text(L"address"));
        fields.setString(StringUtilities::view(L"telephone"), text(L"phone"));
    }
    // Then the three kept documents are written out durably.
    serialiseLowerBound(true);
}

// Both controllers are dropped before new ones are made, so no two instances live at once; a
// controller that cannot be made or fails init aborts.
void BenchSetup::openKept()
{
    m_users.reset();
    m_toolConfiguration.reset();
    m_toolConfiguration.reset(m_factory->getControllerByName(ACE_WString(L"WC_TOOLCONFIGURATION")));
    if (m_toolConfiguration == nullptr || !m_toolConfiguration->init())
        std::abort();
    m_users.reset(m_factory->getControllerByName(ACE_WString(L"WC_USERSCOMMAND")));
    if (m_users == nullptr || !m_users->init())
        std::abort();
}

void BenchSetup::openAndClose()
{
    openKept();
    m_users.reset();
    m_toolConfiguration.reset();
}

// Requires openKept; the tool configuration controller is taken to be a ToolConfigurationCommand.
void BenchSetup::cancel()
{
    static_cast<ToolConfigurationCommand&>(*m_toolConfiguration).onCancelButtonClicked();
}

void BenchSetup::ok()
{
    static_cast<ToolConfigurationCommand&>(*m_toolConfiguration).onOKButtonClicked();
}

void BenchSetup::fileChanged(File file)
{
    // Posts the file-changed event carrying `file`'s path to the tool configuration command.
    BEvent<CustomEvent>::post(ToolConfigurationCommand::m_ID, CustomEvent(kFileChangedEvent, w(path(file))));
}

void BenchSetup::parseIniAndPublish(int iniParses) const
{
    // Counts each value; returning 1 tells inih to go on parsing.
    const auto countValue = [](void* user, const char*, const char*, const char*) {
        ++*static_cast<int*>(user);
        return 1;
    };
    for (int i = 0; i < iniParses; ++i)
    {
        int iniValues = 0;
        const FileBytes text = readAll((m_dir / "ConfHF.ini").string());
        // ini_parse_string returns 0 only on success; a file that yields no values aborts as well.
        if (ini_parse_string(text.data.get(), countValue, &iniValues) != 0 || iniValues == 0)
            std::abort();
    }
    // Stands for the publish step: each collected record goes into a map, and keys the map merges
    // as duplicates abort.
    std::map<std::wstring, std::wstring> records;
    for (const auto& [key, text] : m_published)
        records[key] = text;
    if (records.size() != m_published.size())
        std::abort();
}

// Only parses the three files and the ini file once, with no values made.
void BenchSetup::parseAndPublishLowerBound()
{
    pugi::xml_document documents[3];
    for (int i = 0; i < 3; ++i)
        parseFile(path(static_cast<File>(i)), documents[i]);
    parseIniAndPublish(1);
}

void BenchSetup::parseAndPublishFloor()
{
    // One list per load, so that no list grows (and copies its keys) after its load.
    Values values[4];
    // Four loads, the users file twice, matched by four ini parses.
    const File files[4] = {File::Workshop, File::Users, File::Users, File::Update};
    for (int i = 0; i < 4; ++i)
        floorLoad(path(files[i]), values[i]);
    parseIniAndPublish(4);
}

void BenchSetup::keepSavedDocuments()
{
    for (int i = 0; i < 3; ++i)
    {
        parseFile(path(static_cast<File>(i)), m_saved[i]);
        // Lower-bound writes go to ".lowerbound" siblings, so the real files stay as the
        // controllers saved them.
        m_lowerBoundPaths[i] = path(static_cast<File>(i)) + ".lowerbound";
    }
}

// With `io` false only the serialising is done; checking the bytes for emptiness keeps the result
// in use.
void BenchSetup::serialiseLowerBound(bool io)
{
    for (int i = 0; i < 3; ++i)
    {
        const std::string bytes = serialise(m_saved[i]);
        if (io)
            writeDurably(m_lowerBoundPaths[i], bytes);
        else if (bytes.empty())
            std::abort();
    }
}

void BenchSetup::writeTypedValueFile(int kib)
{
    m_typedPath = (m_dir / "typed.xml").string();
    m_typedCopyPath = (m_dir / "typed-copy.xml").string();
    const auto entry = [](int n) {
        BSet address(10);
        address.setString(w("street"), w(std::to_string(n) + " rue de la République"));
        address.setString(w("town"), w("Lyon – Presqu'île"));
        BSet item(10);
        item.setString(w("name"), w("Jürgen Groß " + std::to_string(n)));
        item.setInt(w("count"), n * 37);
        item.setBool(w("enabled"), n % 2 == 0);
        item.setDouble(w("ratio"), n / 7.0);
        item.setSet(w("address"), address);
        return item;
    };
    // Ten entries give the size of one; then as many as the size asks for.
    BSet sample(10);
    for (int n = 0; n < 10; ++n)
        sample.setSet(w("entry" + std::to_string(n)), entry(n));
    if (!sample.save(w(m_typedPath), false))
        std::abort();
    // Ten sample entries give the size of one; a 5000-byte sample gives 500 per entry, and 64 KiB
    // then gives 65536 / 500 = 131 entries.
    const auto perEntry = std::filesystem::file_size(m_typedPath) / 10;
    const auto count = static_cast<int>(static_cast<std::uintmax_t>(kib) * 1024 / perEntry);
    BSet set(10);
    for (int n = 0; n < count; ++n)
        set.setSet(w("entry" + std::to_string(n)), entry(n));
    if (!set.save(w(m_typedPath), false))
        std::abort();
    // Kept parsed for serialiseTypedValueFileLowerBound.
    parseFile(m_typedPath, m_typedDocument);
}

void BenchSetup::loadTypedValueFile()
{
    // Loaded into a local first, so m_typed changes only once the load succeeded.
    BSet set(10);
    if (!set.load(w(m_typedPath)))
        std::abort();
    m_typed = std::move(set);
}

void BenchSetup::saveTypedValueFile()
{
    if (!m_typed.save(w(m_typedCopyPath), false))
        std::abort();
}

BenchSetup::Value::Value(const wchar_t* keyText, std::size_t length)
{
    // A key shorter than the inline buffer is copied in with its NUL and referenced without a copy
    // (ACE's set with release false); a longer one is copied into storage the key owns.
    if (length < std::size(inlineKey))
    {
        std::wmemcpy(inlineKey, keyText, length);
        inlineKey[length] = L'\0';
        key.set(inlineKey, length, false);
    }
    else
        key.set(keyText, length, true);
}

BenchSetup::Value::Value(Value&& other) noexcept : value(std::move(other.value))
{
    // A key pointing at the source's inline buffer would dangle once the source is gone, so the
    // buffer is copied and the key pointed at this one; an owned key is swapped instead.
    if (other.key.fast_rep() == other.inlineKey)
    {
        std::wmemcpy(inlineKey, other.inlineKey, std::size(inlineKey));
        key.set(inlineKey, other.key.length(), false);
    }
    else
        key.swap(other.key);
}

void BenchSetup::parseTypedValueFileLowerBound()
{
    pugi::xml_document document;
    parseFile(m_typedPath, document);
}

void BenchSetup::loadTypedValueFileFloor()
{
    Values values;
    floorLoad(m_typedPath, values);
    // The previous floor values are freed before the new ones are swapped in.
    m_typedFloor.clear();
    m_typedFloor.swap(values);
}

void BenchSetup::serialiseTypedValueFileLowerBound()
{
    writeDurably(m_typedCopyPath, serialise(m_typedDocument));
}

void BenchSetup::prepareUsersSlot(UsersSlot slot, int users)
{
    openKept();
    m_slot = slot;
    // Add starts one user short so that after the add there are `users`: 10 gives 9 before and 10
    // after.
    m_slotUsers = slot == UsersSlot::Add ? users - 1 : users;
    m_usersBefore.clear();
    m_usersMap.clear();
    // Each user is made both as the published set, keyed User#i with name, address and phone, and
    // as the plain map the lower bound edits.
    for (int i = 0; i < m_slotUsers; ++i)
    {
        const std::array<std::wstring, 3> fields = {WideString::toStd(w(userName(i))),
                                                    L"Rue n°" + std::to_wstring(i) + L", 69003 Lyon",
                                                    L"+33 4 78 00 01 " + std::to_wstring(10 + i)};
        BSet user(10);
        user.setString(L"name", fields[0].c_str());
        user.setString(L"address", fields[1].c_str());
        user.setString(L"phone", fields[2].c_str());
        m_usersBefore.setSet(userKey(i).c_str(), std::move(user));
        m_usersMap[userKey(i)] = fields;
    }
    // Fetched once here, so the lower-bound run does not pay for the lookup.
    m_editDialogStyle = SafeWidgetDecorator::getInstance()->styleSheet(QStringLiteral("Style85"));
    m_answerer = std::make_unique<ModalAnswerer>([slot](QDialog& dialog) {
        // A message box is answered with its default button; any other modal dialog is taken to be
        // the user edit dialog.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        {
            box->defaultButton()->click();
            return;
        }
        auto& edit = static_cast<Dialog_EditDiagUserInfo&>(dialog);
        // Add fills all three fields; Modify changes only the address, keeping the name.
        if (slot == UsersSlot::Add)
        {
            edit.m_nameEdit->setText(QString::fromUtf8(kAddedName));
            edit.m_addressEdit->setText(QString::fromUtf8(kAddedAddress));
            edit.m_phoneEdit->setText(QString::fromUtf8(kAddedPhone));
        }
        else
            edit.m_addressEdit->setText(QString::fromUtf8(kChangedAddress));
        edit.m_okButton->click();
        // A refused name keeps the dialog open: close it, so that the run's check fails.
        if (edit.isVisible())
            edit.reject();
    });
}

void BenchSetup::setCounting(bool counting)
{
    m_counting = counting;
}

void BenchSetup::unmeasured(const std::function<void()>& work) const
{
    // Outside the measured region callgrind does not count: entering here would start it.
    if (m_counting)
        ptc_unmeasured_region(&work);
    else
        work();
}

void BenchSetup::putUsersBack()
{
    unmeasured([this] { m_dataManager->setData(ID(kUserSetUri), m_usersBefore); });
}

void BenchSetup::runUsersSlot()
{
    // Each run starts from the users prepareUsersSlot made, whatever the previous run left.
    putUsersBack();
    auto& users = static_cast<UsersCommand&>(*m_users);
    // Modify edits the middle user (10 users give index 5); Delete removes the first, and Add does
    // not use the index.
    const int index = m_slot == UsersSlot::Modify ? m_slotUsers / 2 : 0;
    const QString name = QString::fromStdString(userName(index));
    switch (m_slot)
    {
    case UsersSlot::Add:
        users.onAddClicked();
        break;
    case UsersSlot::Modify:
    {
        const auto& fields = m_usersMap.at(userKey(index));
        const QListViewItem item(name, QString::fromStdWString(fields[1]), QString::fromStdWString(fields[2]));
        users.onModifyClicked(&item);
        break;
    }
    case UsersSlot::Delete:
    {
        const QListViewItem item(name, QString(), QString());
        users.onDeleteClicked(&item);
        break;
    }
    }
    // With 10 users before: Add expects 11, Delete 9, Modify 10.
    const int expected = m_slot == UsersSlot::Add      ? m_slotUsers + 1
                         : m_slot == UsersSlot::Delete ? m_slotUsers - 1
                                                       : m_slotUsers;
    BSet after(10);
    unmeasured([&] { m_dataManager->getData(ID(kUserSetUri), after); });
    if (after.size() != expected)
    {
        std::fprintf(stderr, "users slot: %d users after the slot, %d expected\n", after.size(), expected);
        std::abort();
    }
}

void BenchSetup::runUsersSlotLowerBound()
{
    putUsersBack();
    // Works on a copy, so the kept map survives the run.
    std::map<std::wstring, std::array<std::wstring, 3>> users = m_usersMap;
    const QString title = QStringLiteral("Properties");
    if (m_slot == UsersSlot::Delete)
    {
        QMessageBox box(QMessageBox::Question, title,
                        QStringLiteral("Do you really want to remove the user? ") +
                            QString::fromStdString(userName(0)) + QStringLiteral("?"));
        // YES is added first and made the default, so the answerer's default click picks it; any
        // other outcome aborts.
        QAbstractButton* yes = box.addButton(QStringLiteral("YES"), QMessageBox::ActionRole);
        box.addButton(QStringLiteral("NO"), QMessageBox::ActionRole);
        box.setDefaultButton(static_cast<QPushButton*>(yes));
        box.exec();
        if (box.clickedButton() != yes)
            std::abort();
        // Removing the first user shifts each later user down one key and drops the last: with 4
        // users, User#0 to #2 take #1 to #3 and User#3 goes.
        for (int i = 0; i + 1 < m_slotUsers; ++i)
            users[userKey(i)] = users[userKey(i + 1)];
        users.erase(userKey(m_slotUsers - 1));
    }
    else
    {
        // Add writes a new key after the last user, Modify the middle user's key.
        const std::wstring changed = m_slot == UsersSlot::Add ? userKey(m_slotUsers) : userKey(m_slotUsers / 2);
        // The dialog gets the other users' names; the edited user's own name is left out.
        QStringList names;
        for (const auto& [key, fields] : users)
            if (key != changed)
                names << QString::fromStdWString(fields[0]);
        Dialog_EditDiagUserInfo dialog(names, nullptr, nullptr, Qt::WindowFlags());
        // Shown as the user sees it, in the workshop style.
        dialog.setStyleSheet(m_editDialogStyle);
        dialog.init(title);
        if (m_slot == UsersSlot::Modify)
        {
            const auto& fields = users.at(changed);
            dialog.m_nameEdit->setText(QString::fromStdWString(fields[0]));
            dialog.m_addressEdit->setText(QString::fromStdWString(fields[1]));
            dialog.m_phoneEdit->setText(QString::fromStdWString(fields[2]));
        }
        // exec returns 1 only when the dialog was accepted; a refused entry is rejected by the
        // answerer and so aborts here.
        if (dialog.exec() != 1)
            std::abort();
        const std::array<std::wstring, 3> fields = {dialog.m_nameEdit->text().toStdWString(),
                                                    dialog.m_addressEdit->text().toStdWString(),
                                                    dialog.m_phoneEdit->text().toStdWString()};
        users[changed] = fields;
    }
    m_usersMap.swap(users);
    // The map is written back, and the next run starts from the kept users again.
    unmeasured([this, &users] { m_usersMap.swap(users); });
}
