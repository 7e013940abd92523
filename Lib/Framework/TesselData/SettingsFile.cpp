/*
 * Reads and writes whole settings files on POSIX, capped at kMaxSize bytes. read opens without
 * blocking and accepts only regular files. It checks the size both from fstat and while reading,
 * since the file may grow. writeAtomically writes into a fresh temporary beside the target, named
 * path + ".tmp-" + six random characters, then syncs, closes and renames it over the target, so
 * readers see either the old or the new content. Before each save, temporaries of the same target
 * left by an interrupted save are removed. Failures return false with a message in error and errno
 * in errorNumber, or 0 when the refusal is not a system error.
 */
#include "SettingsFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
const char kTemporaryInfix[] = ".tmp-";
// Length of the random part that mkostemp puts in place of "XXXXXX".
const std::size_t kTemporarySuffixLength = 6;

// Closes a file descriptor it owns.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting the result (a late write error shows here).
    bool close()
    {
        // The descriptor is forgotten before closing, so the destructor never closes it a second
        // time, even when close fails.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes a temporary file unless told it was committed.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        // Until commit, any early return from a save deletes the half-written file; after commit
        // the temporary has been renamed onto the target, so there is nothing to remove.
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void commit() { m_committed = true; }

private:
    std::string m_path;
    bool m_committed = false;
};

bool fail(std::string& error, int& errorNumber, const char* what)
{
    // errno is read first, before anything else can change it; the message is `what`, ": " and
    // strerror's text, e.g. "cannot open: No such file or directory".
    errorNumber = errno;
    error = std::string(what) + ": " + std::strerror(errorNumber);
    return false;
}

bool refuse(std::string& error, int& errorNumber, std::string reason)
{
    // errorNumber 0 tells the caller the refusal comes from a rule of this code, not from a
    // failing system call.
    errorNumber = 0;
    error = std::move(reason);
    return false;
}

std::string tooLarge()
{
    return "file larger than " + std::to_string(SettingsFile::kMaxSize) + " bytes";
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    // write may store fewer bytes than asked; the loop goes on from where it stopped and retries
    // calls cut short by a signal.
    while (done < bytes.size())
    {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string parentFolder(const std::string& path)
{
    // Folder of a path: "a/b.ini" gives "a", "/b.ini" gives "/", and a bare "b.ini" gives ".".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `name` is `target` (a file name), the infix and the random suffix.
bool isTemporaryName(const char* name, std::size_t length, const char* target, std::size_t targetLength)
{
    const std::size_t infixLength = sizeof kTemporaryInfix - 1;
    // Only the total length and the two prefixes are compared; the six suffix characters are not
    // checked. For target "x.ini" (5 characters) the name must be 5 + 5 + 6 = 16 characters long,
    // like "x.ini.tmp-Ab12Cd".
    return length == targetLength + infixLength + kTemporarySuffixLength &&
           std::memcmp(name, target, targetLength) == 0 &&
           std::memcmp(name + targetLength, kTemporaryInfix, infixLength) == 0;
}

// Removes the temporaries of `path` that an interrupted save left in `folder`, its open folder.
// The entries are read into a buffer on the stack: opendir's heap buffer cost more than the scan.
void removeStaleTemporaries(int folder, const std::string& path)
{
    const auto slash = path.rfind('/');
    // Names read from the folder carry no path, so only the part of `path` after the last slash is
    // matched.
    const char* const target = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    const std::size_t targetLength = std::strlen(target);
    alignas(dirent64) char buffer[4096];
    ssize_t got = 0;
    // getdents64 returns several variable-length records per call; d_reclen steps to the next
    // record, and a result of 0 or less ends the scan.
    while ((got = ::getdents64(folder, buffer, sizeof buffer)) > 0)
    {
        for (ssize_t offset = 0; offset < got;)
        {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            // Failures to unlink are ignored; the scan runs again on the next save.
            if (isTemporaryName(entry->d_name, std::strlen(entry->d_name), target, targetLength))
                ::unlinkat(folder, entry->d_name, 0);
        }
    }
}
}

std::string SettingsFile::nativePath(const std::string& path)
{
    std::string result = path;
    // Backslash separators become slashes: "conf\a.ini" becomes "conf/a.ini".
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool SettingsFile::isTemporaryOf(const std::string& name, const std::string& target)
{
    return isTemporaryName(name.data(), name.size(), target.data(), target.size());
}

bool SettingsFile::read(const std::string& path, std::string& bytes, std::string& error, int& errorNumber)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked next.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return fail(error, errorNumber, "cannot open");
    struct stat info
    {};
    if (::fstat(file.get(), &info) != 0)
        return fail(error, errorNumber, "cannot stat");
    // Directories, devices and FIFOs are refused here, before any read could block or never end.
    if (!S_ISREG(info.st_mode))
        return refuse(error, errorNumber, "not a regular file");
    // A negative size is refused as well, so the cast to size_t cannot wrap.
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxSize)
        return refuse(error, errorNumber, tooLarge());
    bytes.clear();
    // st_size is only a hint for the reservation: the loop reads until end of file, whatever the
    // size is by then.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true)
    {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(error, errorNumber, "cannot read");
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (bytes.size() > kMaxSize)
            return refuse(error, errorNumber, tooLarge());
    }
    // Success clears errorNumber, so a caller never sees a stale value.
    errorNumber = 0;
    return true;
}

bool SettingsFile::writeAtomically(const std::string& path, const std::string& bytes, std::string& error,
                                   int& errorNumber)
{
    if (bytes.size() > kMaxSize)
        return refuse(error, errorNumber, "content larger than " + std::to_string(kMaxSize) + " bytes");
    // The folder stays open for the scan and for making the rename durable.
    FileDescriptor folder(::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened only skips the scan and the final folder sync; the save still
    // goes ahead.
    if (folder.get() >= 0)
        removeStaleTemporaries(folder.get(), path);
    std::string temporaryPath = path + kTemporaryInfix + "XXXXXX";
    // mkostemp replaces the six X's in temporaryPath in place and creates the file exclusively, so
    // two saves never share a temporary.
    FileDescriptor file(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (file.get() < 0)
        return fail(error, errorNumber, "cannot create temporary file");
    // Declared after `file`, so it is destroyed first: on failure the temporary is unlinked before
    // its descriptor is closed.
    TemporaryFile temporary(temporaryPath);
    struct stat existing
    {};
    // The new file takes the target's permission bits, including setuid, setgid and sticky, when
    // the target exists, and 0644 otherwise; without fchmod it would keep the owner-only mode
    // mkostemp gives it.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(file.get(), mode) != 0)
        return fail(error, errorNumber, "cannot set permissions");
    if (!writeAll(file.get(), bytes))
        return fail(error, errorNumber, "cannot write");
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // empty or partial file.
    if (::fsync(file.get()) != 0)
        return fail(error, errorNumber, "cannot sync");
    // close can report a late write error, so its result is checked before the rename.
    if (!file.close())
        return fail(error, errorNumber, "cannot close");
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        return fail(error, errorNumber, "cannot rename");
    temporary.commit();
    // Make the rename itself durable; a failure here does not undo the save.
    if (folder.get() >= 0)
        ::fsync(folder.get());
    errorNumber = 0;
    return true;
}
