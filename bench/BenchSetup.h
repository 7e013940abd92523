#pragma once

#include "BBool.h"
#include "BDouble.h"
#include "BInt.h"
#include "BSet.h"
#include "BString.h"

#include <QString>

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class CDataManager;
class CToolConfigControllersFactory;
class ModalAnswerer;
class IComponentManager;
class WidgetCommandBase;

// The framework the dialog runs in, with realistic files in a fresh folder: a full workshop
// file, 20 users with an App2App block, full online-update settings and `brands` brands with
// their texts, the tool's ini file and its static configuration values. Lines are logged to a file
// in non-recording mode, as on a workshop machine.
// Holds the operations the benchmark measures and their lower bounds.
class BenchSetup
{
public:
    enum class File
    {
        Workshop,
        Users,
        Update
    };

    // A key and its value as the data library keeps them: a key of up to 15 characters is copied
    // into the entry itself, a longer one owns its text; a string, number or flag is kept in the
    // entry, a set on the heap.
    struct Value
    {
        Value(const wchar_t* keyText, std::size_t length);
        // Only for the vector's sake: the floor cases size their lists before filling them.
        Value(Value&& other) noexcept;
        Value& operator=(Value&&) = delete;

        wchar_t inlineKey[16];
        ACE_WString key;
        std::variant<std::unique_ptr<BSet>, BString, BInt, BDouble, BBool> value;
    };
    // Keys and values in a flat list: the floor cases' representation of what they load.
    using Values = std::vector<Value>;

    explicit BenchSetup(int brands);
    ~BenchSetup();
    BenchSetup(const BenchSetup&) = delete;
    BenchSetup& operator=(const BenchSetup&) = delete;

    // The dialog's controllers from the factory, initialised (every record published), then
    // destroyed.
    void openAndClose();
    // Opens and keeps the controllers for the operations below.
    void openKept();
    void cancel();
    void ok();
    void fileChanged(File file);

    // Opens, saves with OK and closes the dialog, keeping what the lower bounds below work on.
    // The saves leave file-changed reports pending for a later event loop: cases that run one
    // (the users slots) do without.
    void collectPublishedRecords();
    // Reads and parses the three files with pugixml and the tool's ini file with inih, and writes
    // as many records into a map as an open publishes.
    void parseAndPublishLowerBound();
    // Not a bound but the floor of what an open must do: the lower bound's work, with each file
    // read as often as the dialog reads it (the users file once per controller, the ini file once
    // per field taken from it) and loaded as the floor of the values' representation (see
    // loadTypedValueFileFloor).
    void parseAndPublishFloor();
    // Serialises the three documents an OK saves; with `io`, writes each durably as a save does.
    void serialiseLowerBound(bool io);
    // As collectPublishedRecords, also keeping the published user set and the users file's
    // content for serialiseFloor.
    void prepareOkFloor();
    // Not a bound but the floor of what an OK must do: the lower bound's serialisation with its
    // durable writes, and the steps OK is defined to take that no implementation avoids, in the
    // values' representation:
    // the published users' texts read in place, the users list in the users file's content set
    // to them (each of the 20 slots' three fields written once, a free slot's to the free mark),
    // and the transient online-update command's wait dialog made, its cancel button connected,
    // and destroyed.
    void serialiseFloor();

    enum class UsersSlot
    {
        Add,
        Modify,
        Delete
    };
    // Opens the dialog and keeps, for `slot`, a user set of `users` users (one fewer for Add, so
    // that the add makes `users`) to put back before each run.
    void prepareUsersSlot(UsersSlot slot, int users);
    // Puts the kept user set back, then runs the slot with its dialog answered as soon as it shows:
    // Add types a new user and presses OK, Modify changes the middle user's address, Delete of
    // the first user answers Yes (every later user moves up).
    void runUsersSlot();
    // The same set put back and the same dialog shown and answered, then the same change made to
    // the users held in a std::map and written back.
    void runUsersSlotLowerBound();

    // Set while callgrind counts the measured runs: work they need but that is not measured then
    // runs in ptc_unmeasured_region, where counting stops.
    void setCounting(bool counting);

    // A typed-value file of about `kib` KiB of nested sets, strings, numbers and flags.
    void writeTypedValueFile(int kib);
    void loadTypedValueFile();
    void saveTypedValueFile();
    void parseTypedValueFileLowerBound();
    // Not a bound but the floor of the values' representation: read and parse as the lower
    // bound does, then make what every value needs at least, one heap object per value and an
    // ACE_WString owning each key and each string's text, in a flat list (no nesting, no
    // checks); the previous list is freed first, as a load frees the content it replaces.
    void loadTypedValueFileFloor();
    void serialiseTypedValueFileLowerBound();

private:
    void writeFiles(int brands);
    std::string path(File file) const;
    // Parses the ini file `iniParses` times with inih and writes every leaf an open publishes
    // into a map.
    void parseIniAndPublish(int iniParses) const;
    // Parses the three files an OK saved, for the OK bounds, and names where the bounds write.
    void keepSavedDocuments();
    void unmeasured(const std::function<void()>& work) const;
    void putUsersBack();

    std::filesystem::path m_dir;
    IComponentManager* m_manager = nullptr;
    CDataManager* m_dataManager = nullptr; // owned by the manager
    std::unique_ptr<CToolConfigControllersFactory> m_factory;
    std::unique_ptr<WidgetCommandBase> m_toolConfiguration;
    std::unique_ptr<WidgetCommandBase> m_users;
    // Every leaf an open publishes, as path and text.
    std::vector<std::pair<std::wstring, std::wstring>> m_published;
    pugi::xml_document m_saved[3];
    std::string m_lowerBoundPaths[3];
    UsersSlot m_slot = UsersSlot::Add;
    int m_slotUsers = 0;
    bool m_counting = false;
    BSet m_usersBefore;
    BSet m_publishedUsers;
    BSet m_usersContent;
    QString m_editDialogStyle;
    std::map<std::wstring, std::array<std::wstring, 3>> m_usersMap;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::string m_typedPath;
    std::string m_typedCopyPath;
    BSet m_typed;
    Values m_typedFloor;
    pugi::xml_document m_typedDocument;
};
