#include "CIniFile.h"
#include "CQ17FileSystemWatcher.h"
#include "ComponentFixture.h"
#include "CustomEvent.h"
#include "EventWait.h"
#include "Handler.h"
#include "PQ17FileSystemWatcher.h"
#include "SmartProxy.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
// Records the path of every file-changed event it receives, and a mark for any other event.
class FileSystemWatcherTest : public ComponentFixture, public Handler<CustomEvent>
{
protected:
    void SetUp() override
    {
        ComponentFixture::SetUp();
        ASSERT_NE(CQ17FileSystemWatcher::registerWith(*m_manager), nullptr);
        ASSERT_TRUE(m_proxy.acquire(ID(CQ17FileSystemWatcher::componentID)));
        Register(ID("test:Components?ChangeRecorder"));
    }
    void handleEvent(const CustomEvent& e) override
    {
        m_paths.push_back(e.get_type() == CQ17FileSystemWatcher::eventType ? utf8(e.get_data()) : "<other event>");
    }
    size_t countOf(const std::string& path) const { return std::count(m_paths.begin(), m_paths.end(), path); }
    SmartProxy<PQ17FileSystemWatcher> m_proxy;
    std::vector<std::string> m_paths;
    TempDir m_dir;
};

// A file that does not exist yet, registered under two other spellings (one relative), is
// followed through an atomic creation (a temporary file renamed over it), deletion and
// re-creation; other files are not.
TEST_F(FileSystemWatcherTest, FollowsAWatchedFileUnderItsRegisteredSpellingsOnly)
{
    const std::string real = m_dir.file("Data/InformationsGarage.xml"), other = m_dir.file("Data/other.xml");
    const std::string registered = m_dir.file("Data/../Data/InformationsGarage.xml");
    TempDir::write(other, "o");
    const std::string relative = std::filesystem::relative(real, std::filesystem::current_path()).string();
    ASSERT_EQ(m_proxy->addFile(qs(registered)), CQ17FileSystemWatcher::eOK);
    ASSERT_EQ(m_proxy->addFile(qs(relative)), CQ17FileSystemWatcher::eOK);
    ASSERT_EQ(m_proxy->run(BOStream(true)), 0);
    TempDir::write(other, "o3"); // not watched: its event, if any, would come before the watched file's
    const auto rename = [&] {
        TempDir::write(real + ".tmp", "1");
        std::filesystem::rename(real + ".tmp", real);
    };
    const std::function<void()> steps[] = {rename, [&] { TempDir::write(real, "22"); },
                                           [&] { std::filesystem::remove(real); }, [&] { TempDir::write(real, "4"); }};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const size_t before = countOf(registered), beforeRelative = countOf(relative);
        steps[i]();
        processEventsUntil([&] { return countOf(registered) > before && countOf(relative) > beforeRelative; });
        ASSERT_GT(countOf(registered), before) << "step " << i;
        ASSERT_GT(countOf(relative), beforeRelative) << "step " << i;
    }
    EXPECT_EQ(countOf(registered) + countOf(relative), m_paths.size());
    EXPECT_EQ(m_proxy->addFile(QString()), CQ17FileSystemWatcher::eEMPTY_PATH);
    EXPECT_EQ(m_proxy->addFile(qs(m_dir.file("no/folder/file.xml"))), CQ17FileSystemWatcher::eNO_FOLDER);
    // A proxy whose component is gone answers failure.
    ASSERT_EQ(destroyComponent(ID(CQ17FileSystemWatcher::componentID)), 0);
    EXPECT_EQ(m_proxy->addFile(qs(real)), -1);
    EXPECT_EQ(m_proxy->run(BOStream(true)), -1);
}

// Each opening replaces what was read: the lines of a file with a malformed line stay
// readable (a NUL ends what can be read), a failed opening leaves nothing readable.
TEST(IniFile, ReadsTheFirstValueOfAKeyInItsSectionOfTheLastOpening)
{
    TempDir dir;
    TempDir::write(dir.file("first.ini"), "[S]\nfirst = 1 \nfirst=2\n[Été]\nclé=Ωmega\n");
    TempDir::write(dir.file("broken.ini"), "[A]\nkey=1\nthis line has no equals sign\n[B]\nother=2\n");
    TempDir::write(dir.file("nul.ini"), std::string("[S]\nfirst=1\n\0[B]\nother=2\n", 25));
    TempDir::write(dir.file("folder.ini/inside.ini"), "[B]\nother=2\n");
    CIniFile ini;
    ACE_WString value;
    EXPECT_EQ(ini.readAttribute(L"S"_w, L"first"_w, value), CIniFile::eFILE_NOT_OPENED);
    const int ok = CIniFile::eOK, none = CIniFile::eNO_SUCH_ATTRIBUTE, closed = CIniFile::eFILE_NOT_OPENED;
    // mode, file, answer of the opening, of the read of S/first, of the read of B/other
    const std::tuple<int, const char*, int, int, int> steps[] = {
        {CIniFile::eREAD, "first.ini", ok, ok, none},
        {CIniFile::eREAD, "broken.ini", CIniFile::ePARSE_ERROR, none, ok},
        {CIniFile::eREAD, "nul.ini", CIniFile::ePARSE_ERROR, ok, none},
        {CIniFile::eREAD, "absent.ini", closed, closed, closed},
        {CIniFile::eREAD, "folder.ini", closed, closed, closed},
        {2, "first.ini", CIniFile::eBAD_MODE, closed, closed}};
    for (const auto& [mode, file, opened, first, other] : steps)
    {
        EXPECT_EQ(ini.openIniFile(mode, wide(dir.file(file))), opened) << file;
        EXPECT_EQ(ini.readAttribute(L"S"_w, L"first"_w, value), first) << file;
        EXPECT_EQ(ini.readAttribute(L"B"_w, L"other"_w, value), other) << file;
        EXPECT_TRUE(first != ok || utf8(value) == "1") << utf8(value);
    }
    ASSERT_EQ(ini.openIniFile(CIniFile::eREAD, wide(dir.file("first.ini"))), CIniFile::eOK);
    EXPECT_EQ(ini.readAttribute(L"Été"_w, L"clé"_w, value), CIniFile::eOK);
    EXPECT_EQ(utf8(value), "Ωmega");
    EXPECT_EQ(ini.readAttribute(L"S"_w, L"Été"_w, value), CIniFile::eNO_SUCH_ATTRIBUTE)
        << "keys belong to their section";
}
}
