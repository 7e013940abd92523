/*
 * Watches files and broadcasts a CustomEvent naming a file when its content changes. addFile turns
 * the path into a clean absolute one, checks that its folder exists, and hands the registration to
 * WatchState on the application's thread, where a Qt file watcher follows both the file and its
 * folder. Signals from either re-arm the file watch when the file was replaced and mark the path.
 * A single-shot timer collects the marks, and postChanges then broadcasts one event per spelling a
 * caller registered. Events go out only between run() and destruction, which set and clear the
 * running flag that postChanges checks.
 */
#include "CQ17FileSystemWatcher.h"

#include "BEvent.h"
#include "CustomEvent.h"
#include "IComponentManager.h"
#include "PQ17FileSystemWatcher.h"
#include "TesselLog_Static.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace
{
const char* const kComponent = "FileSystemUtilities";
const char* const kFile = "FileSystemUtilities.dll";
const char* const kClass = "CQ17FileSystemWatcher";

// Notifications of one change (an editor's several writes, a replace seen by both the file and
// its folder) arriving within this delay are posted once.
const int kSettleMilliseconds = 50;

// What identifies the content at a path: inode, size and modification time. Empty when missing.
struct FileIdentity
{
    bool exists = false;
    unsigned long long inode = 0;
    long long size = 0;
    long long seconds = 0;
    long long nanoseconds = 0;

    bool operator==(const FileIdentity& other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size && seconds == other.seconds &&
               nanoseconds == other.nanoseconds;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// Anything that is not a regular file, or that stat cannot read, gives the empty identity, so a
// folder at the path counts as missing.
FileIdentity identityOf(const QString& path)
{
    FileIdentity identity;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return identity;
    identity.exists = true;
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    identity.size = static_cast<long long>(status.st_size);
    identity.seconds = static_cast<long long>(status.st_mtim.tv_sec);
    identity.nanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    return identity;
}

ACE_WString toWide(const QString& text)
{
    const std::wstring wide = text.toStdWString();
    return ACE_WString(wide.c_str(), wide.size());
}

// Relative paths are resolved from the current folder, so different spellings of one file share a
// key. Example: with current folder /etc, cfg.ini and ./cfg.ini both give /etc/cfg.ini.
QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
}

// The folder of a clean absolute path; "/" for a file at the root.
QString folderOf(const QString& absolutePath)
{
    // Example: /etc/cfg.ini gives /etc; /cfg.ini has its slash at 0 and gives /.
    const qsizetype slash = absolutePath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : absolutePath.left(slash);
}

bool isFolder(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

struct WatchedFile
{
    QStringList registered; // the spellings callers used, each posted back as given
    FileIdentity identity;  // as last seen
};

// Everything about the Qt watcher; touched only on the thread of the application object.
class WatchState : public std::enable_shared_from_this<WatchState>
{
public:
    // A QObject is deleted on its own thread: directly when the caller is already there, by
    // deleteLater otherwise. The timer is a child of the watcher and goes with it.
    ~WatchState()
    {
        if (m_watcher == nullptr)
            return;
        if (QThread::currentThread() == m_watcher->thread())
            delete m_watcher;
        else
            m_watcher->deleteLater();
    }

    // Set by run and cleared by the component's destructor, on any thread; read by postChanges on
    // the application thread.
    std::atomic<bool> m_running{false};

    // The folder is always watched but the file only when it exists, so a file created later is
    // caught through its folder. The identity recorded here is what a later folder change is
    // compared against. Registering the same file under a second spelling only adds that spelling.
    void add(const QString& absolutePath, const QString& folder, const QString& registeredPath)
    {
        ensureWatcher();
        WatchedFile& file = m_files[absolutePath];
        if (!file.registered.contains(registeredPath))
            file.registered.append(registeredPath);
        if (!m_watcher->directories().contains(folder))
            m_watcher->addPath(folder);
        file.identity = identityOf(absolutePath);
        if (file.identity.exists && !m_watcher->files().contains(absolutePath))
            m_watcher->addPath(absolutePath);
    }

private:
    // Created on the first add, on the application thread. The lambdas hold a weak pointer, so a
    // signal arriving after the state is gone does nothing; using m_watcher as the context runs
    // them on its thread and drops them with it.
    void ensureWatcher()
    {
        if (m_watcher != nullptr)
            return;
        m_watcher = new QFileSystemWatcher();
        m_timer = new QTimer(m_watcher);
        m_timer->setSingleShot(true);
        m_timer->setInterval(kSettleMilliseconds);
        std::weak_ptr<WatchState> weak = weak_from_this();
        QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher, [weak](const QString& path) {
            if (auto state = weak.lock())
                state->onFileChanged(path);
        });
        QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, [weak](const QString& folder) {
            if (auto state = weak.lock())
                state->onDirectoryChanged(folder);
        });
        QObject::connect(m_timer, &QTimer::timeout, m_watcher, [weak]() {
            if (auto state = weak.lock())
                state->postChanges();
        });
    }

    // A file that was replaced (rename over it, delete and re-create) is another inode: watch
    // the new one. The folder watch catches a file that is re-created later.
    void rearm(const QString& path, WatchedFile& file)
    {
        const FileIdentity now = identityOf(path);
        const bool watched = m_watcher->files().contains(path);
        // A watch on a missing file or on an old inode is removed, then any existing file is
        // watched anew. Example: a file renamed over the path has a new inode, so its watch is
        // removed and added back.
        if (watched && (!now.exists || now.inode != file.identity.inode))
            m_watcher->removePath(path);
        if (now.exists && !m_watcher->files().contains(path))
            m_watcher->addPath(path);
        file.identity = now;
    }

    void onFileChanged(const QString& path)
    {
        const auto found = m_files.find(path);
        if (found == m_files.end())
            return;
        rearm(path, found->second);
        markChanged(path);
    }

    void onDirectoryChanged(const QString& folder)
    {
        for (auto& entry : m_files)
        {
            if (folderOf(entry.first) != folder)
                continue;
            // Only files in this folder whose identity has changed are marked, so a change to an
            // unwatched neighbour posts nothing.
            if (identityOf(entry.first) == entry.second.identity)
                continue;
            rearm(entry.first, entry.second);
            markChanged(entry.first);
        }
    }

    // Restarting the single-shot timer on each mark posts a burst once, kSettleMilliseconds after
    // its last change.
    void markChanged(const QString& path)
    {
        m_changed.insert(path);
        m_timer->start();
    }

    void postChanges()
    {
        std::set<QString> changed;
        // Pending marks are taken even when not running, so changes seen before run() are dropped
        // rather than posted later.
        changed.swap(m_changed);
        if (!m_running.load())
            return;
        for (const QString& path : changed)
        {
            const auto found = m_files.find(path);
            if (found == m_files.end())
                continue;
            // A copy: a handler may add files while we post.
            const QStringList registered = found->second.registered;
            for (const QString& name : registered)
            {
                TesselLog_Static::logTrace_static(
                    kComponent, kFile, kClass,
                    (L"[CQ17FileSystemWatcher] file changed: " + name.toStdWString()).c_str());
                BEvent<CustomEvent>::broadcast(CustomEvent(CQ17FileSystemWatcher::eventType, toWide(name)));
            }
        }
    }

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_timer = nullptr;
    // Keyed by clean absolute path; m_changed holds the paths waiting for the timer.
    std::map<QString, WatchedFile> m_files;
    std::set<QString> m_changed;
};

// Runs `work` on the application object's thread: at once when called there, queued otherwise.
bool runOnGuiThread(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return false;
    if (QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    return true;
}
}

const wchar_t* const CQ17FileSystemWatcher::componentID = L"util:FileSystemUtilities?CQ17FileSystemWatcher";

struct CQ17FileSystemWatcher::Impl
{
    // Shared with queued work, and weakly with the watcher's signals, so it stays alive until
    // queued work holding it has run.
    std::shared_ptr<WatchState> state = std::make_shared<WatchState>();
};

CQ17FileSystemWatcher::CQ17FileSystemWatcher() : CComponent_Thread_NoRef(ID(componentID)), m_impl(new Impl)
{
}

CQ17FileSystemWatcher::~CQ17FileSystemWatcher()
{
    // Events stop at once; the state itself lives on while queued work still holds it.
    m_impl->state->m_running = false;
}

// The manager takes ownership of the component; the raw pointer is returned when the result is 0,
// and null otherwise.
CQ17FileSystemWatcher* CQ17FileSystemWatcher::registerWith(IComponentManager& manager)
{
    auto component = std::make_unique<CQ17FileSystemWatcher>();
    CQ17FileSystemWatcher* watcher = component.get();
    const int result = manager.registerComponent(
        std::move(component), [](IComponent* registered) { return new PQ17FileSystemWatcher(registered); });
    return result == 0 ? watcher : nullptr;
}

int CQ17FileSystemWatcher::addFile(const QString& path)
{
    if (path.isEmpty())
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eEMPTY_PATH,
                                          "CQ17FileSystemWatcher::addFile: empty path");
        return eEMPTY_PATH;
    }
    // Checked here, on the caller's thread, so a missing folder is reported at once.
    const QString absolutePath = absoluteClean(path);
    const QString folder = folderOf(absolutePath);
    if (!isFolder(folder))
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eNO_FOLDER,
                                          "CQ17FileSystemWatcher::addFile: no folder %s for %s",
                                          folder.toUtf8().constData(), path.toUtf8().constData());
        return eNO_FOLDER;
    }
    std::shared_ptr<WatchState> state = m_impl->state;
    if (!runOnGuiThread([state, absolutePath, folder, path]() { state->add(absolutePath, folder, path); }))
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eNO_APPLICATION,
                                          "CQ17FileSystemWatcher::addFile: no application object, cannot watch %s",
                                          path.toUtf8().constData());
        return eNO_APPLICATION;
    }
    return eOK;
}

int CQ17FileSystemWatcher::run(const BOStream& /*stream*/)
{
    m_impl->state->m_running = true;
    return eOK;
}

bool CQ17FileSystemWatcher::isRunning() const
{
    return m_impl->state->m_running.load();
}
