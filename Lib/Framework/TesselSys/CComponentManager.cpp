/*
 * Holds components under the text of their ID, either handed in by the host or made on demand from
 * a shared library named by the ID. Every lookup goes through findOrCreate, which marks a key as
 * being made in m_creating so that other threads wait on m_creationDone instead of loading it
 * twice; the library is loaded and called outside the lock. Entries, component deleters and proxy
 * deleters each hold a shared_ptr to their Library, so dlclose waits until nothing made from it
 * remains. m_mutex guards every map and the path, and deletions and logging happen after it is let
 * go.
 */
#include "CComponentManager.h"

#include "EventDestroyingComponent.h"
#include "ProxyComponent.h"
#include "TesselLog_Static.h"
#include "WideString.h"

#include <dlfcn.h>

namespace
{
const char* const kComponent = "tesselSys";
const char* const kFile = "tesselSys.dll";
const char* const kClass = "ComponentManager";

// The folder holding this library, where the component libraries are installed beside it.
std::string ownFolder()
{
    // dladdr on this function's own address gives the file of the shared object holding it, e.g.
    // "/opt/t/lib/libtesselSys.so" gives "/opt/t/lib"; a path without a slash gives empty.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string path(info.dli_fname);
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}

// A component library opened with dlopen; closed when the last component, proxy or factory
// made from it is gone.
struct CComponentManager::Library
{
    explicit Library(void* openedHandle) : handle(openedHandle) {}
    ~Library()
    {
        // A Library is only made with a handle dlopen returned, so this only guards against a null
        // one.
        if (handle != nullptr)
            dlclose(handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* handle;
    // Filled by loadLibrary through dlsym before the Library is shared.
    CreateComponentFunction createComponent = nullptr;
    CreateProxyFunction createProxy = nullptr;
};

// Shared between m_components and the threads that looked it up, so a destroyed entry lives on
// until its last holder lets go.
struct CComponentManager::Entry
{
    ID id;
    // Null for a component the host registered.
    std::shared_ptr<Library> library;
    std::shared_ptr<IComponent> component;
    ProxyFactory makeProxy;
};

// The count is only checked, in release, for going below zero.
CComponentManager::CComponentManager() : m_references(0)
{
}

CComponentManager::~CComponentManager() = default;

void CComponentManager::acquire()
{
    ++m_references;
}

void CComponentManager::release()
{
    // An excess release is undone and logged, so the count never stays negative.
    if (--m_references < 0)
    {
        ++m_references;
        TesselLog_Static::logError_static(kComponent, kFile, kClass, 0,
                                          "[ComponentManager::release()] released more often than acquired");
    }
}

// Two IDs with the same string text name the same entry.
CComponentManager::Key CComponentManager::keyOf(const ID& id)
{
    return WideString::toStd(id.getString());
}

int CComponentManager::registerComponent(std::unique_ptr<IComponent> component, ProxyFactory makeProxy)
{
    // An empty std::function counts as missing.
    if (component == nullptr || !makeProxy)
        return eNULL_ARGUMENT;
    // Declared before the lock: a refused component is destroyed after the lock is let go.
    auto entry = std::make_shared<Entry>();
    entry->id = component->getID();
    entry->component = std::shared_ptr<IComponent>(std::move(component));
    entry->makeProxy = std::move(makeProxy);
    const Key key = keyOf(entry->id);
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Also refused while findOrCreate is making the same key on another thread, so a
        // registration never meets a loaded component under one key.
        refused = m_components.count(key) != 0 || m_creating.count(key) != 0;
        if (!refused)
            m_components.emplace(key, entry);
    }
    if (refused)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eALREADY_REGISTERED,
                                          "[ComponentManager::registerComponent()] '%S' is already registered",
                                          entry->id.getString().c_str());
        return eALREADY_REGISTERED;
    }
    return eOK;
}

// Returns the entry under `key`, making it from its library if absent; `key` must be keyOf(id).
int CComponentManager::findOrCreate(const ID& id, const Key& key, std::shared_ptr<Entry>& entry)
{
    if (id.isNull())
        return eNULL_ARGUMENT;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        const auto found = m_components.find(key);
        if (found != m_components.end())
        {
            entry = found->second;
            return eOK;
        }
        const auto creating = m_creating.find(key);
        if (creating == m_creating.end())
            break;
        // The thread making this key asks for it again, for instance from the component's
        // constructor: waiting would never end, so it fails instead.
        if (creating->second == std::this_thread::get_id())
        {
            lock.unlock();
            TesselLog_Static::logError_static(
                kComponent, kFile, kClass, eCOMPONENT_NOT_CREATED,
                "[ComponentManager::getComponent()] '%S' asked for while it is being made", id.getString().c_str());
            return eCOMPONENT_NOT_CREATED;
        }
        // The wait lets go of the mutex; the loop checks again because the other attempt may have
        // failed, leaving the key free for this thread to try.
        m_creationDone.wait(lock);
    }
    // Claims the key, then unlocks so dlopen and the library's code run without m_mutex and may
    // ask the manager for other components.
    m_creating.emplace(key, std::this_thread::get_id());
    lock.unlock();

    std::shared_ptr<Entry> made;
    const int result = createFromLibrary(id, made);

    lock.lock();
    // The claim is dropped whatever the result; notify_all wakes every waiter, and after a failure
    // one of them retries the creation.
    m_creating.erase(key);
    if (result == eOK)
    {
        m_components.emplace(key, made);
        entry = made;
    }
    m_creationDone.notify_all();
    return result;
}

int CComponentManager::createFromLibrary(const ID& id, std::shared_ptr<Entry>& entry)
{
    const ACE_WString libraryName = id.getLibrary();
    // A name with '/' is refused so that the ID cannot point at a path; "audio" becomes
    // "libaudio.so".
    if (libraryName.length() == 0)
    {
        TesselLog_Static::logError_static(
            kComponent, kFile, kClass, eUNKNOWN_COMPONENT,
            "[ComponentManager::getComponent()] '%S' is not registered and names no library", id.getString().c_str());
        return eUNKNOWN_COMPONENT;
    }
    const std::string name = WideString::toUtf8(libraryName);
    if (name.find('/') != std::string::npos)
    {
        TesselLog_Static::logError_static(
            kComponent, kFile, kClass, eLIBRARY_NOT_LOADED,
            "[ComponentManager::getComponent()] library name '%s' of '%S' is not a plain name", name.c_str(),
            id.getString().c_str());
        return eLIBRARY_NOT_LOADED;
    }
    std::shared_ptr<Library> library;
    const int loaded = loadLibrary("lib" + name + ".so", library);
    if (loaded != eOK)
        return loaded;

    // Called outside the lock; a null result is the library's refusal.
    IComponent* raw = library->createComponent(id);
    if (raw == nullptr)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eCOMPONENT_NOT_CREATED,
                                          "[ComponentManager::getComponent()] library '%s' made no component for '%S'",
                                          name.c_str(), id.getString().c_str());
        return eCOMPONENT_NOT_CREATED;
    }
    entry = std::make_shared<Entry>();
    entry->id = id;
    entry->library = library;
    // The library stays loaded until the component is deleted.
    entry->component = std::shared_ptr<IComponent>(raw, [library](IComponent* component) { delete component; });
    const CreateProxyFunction createProxy = library->createProxy;
    // The factory holds only the function pointer and id; getProxy's deleter is what keeps the
    // library loaded for a proxy.
    entry->makeProxy = [createProxy, id](IComponent* component) { return createProxy(id, component); };
    return eOK;
}

// Tries the configured folder, then this library's own folder when it differs, then the bare file
// name for dlopen's own search; each failure's dlerror text is joined with "; ".
int CComponentManager::loadLibrary(const std::string& fileName, std::shared_ptr<Library>& library)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_libraries.find(fileName);
        if (found != m_libraries.end())
        {
            library = found->second;
            return eOK;
        }
        folder = m_libraryPath;
    }

    std::vector<std::string> candidates;
    if (!folder.empty())
        candidates.push_back(folder + "/" + fileName);
    const std::string own = ownFolder();
    if (!own.empty() && own != folder)
        candidates.push_back(own + "/" + fileName);
    candidates.push_back(fileName);

    void* handle = nullptr;
    std::string errors;
    for (const std::string& candidate : candidates)
    {
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
        // keeps one component library's symbols from serving another.
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr)
            break;
        const char* error = dlerror();
        if (!errors.empty())
            errors += "; ";
        errors += error != nullptr ? error : candidate + ": unknown error";
    }
    if (handle == nullptr)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eLIBRARY_NOT_LOADED,
                                          "[ComponentManager::loadLibrary()] cannot load '%s': %s", fileName.c_str(),
                                          errors.c_str());
        return eLIBRARY_NOT_LOADED;
    }

    // Declared before the lock: a library opened twice by racing threads is closed after it.
    auto opened = std::make_shared<Library>(handle);
    opened->createComponent = reinterpret_cast<CreateComponentFunction>(dlsym(handle, "createComponent"));
    opened->createProxy = reinterpret_cast<CreateProxyFunction>(dlsym(handle, "createProxy"));
    // Returning drops `opened`, whose destructor dlcloses the handle.
    if (opened->createComponent == nullptr || opened->createProxy == nullptr)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eENTRY_POINT_MISSING,
                                          "[ComponentManager::loadLibrary()] '%s' lacks the entry point '%s'",
                                          fileName.c_str(),
                                          opened->createComponent == nullptr ? "createComponent" : "createProxy");
        return eENTRY_POINT_MISSING;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // If a racing thread stored the same file first, emplace keeps its Library and returns it;
    // `opened` is then closed after the lock, which for dlopen only lowers the library's count.
    library = m_libraries.emplace(fileName, opened).first->second;
    return eOK;
}

// The pointer does not own the component: destroyComponent or destroyAllComponents may delete it
// later.
IComponent* CComponentManager::getComponent(const ID& id)
{
    std::shared_ptr<Entry> entry;
    if (findOrCreate(id, keyOf(id), entry) != eOK)
        return nullptr;
    return entry->component.get();
}

int CComponentManager::getProxy(const ID& id, ProxyComponent*& proxy)
{
    proxy = nullptr;
    std::shared_ptr<Entry> entry;
    const Key key = keyOf(id);
    const int found = findOrCreate(id, key, entry);
    if (found != eOK)
        return found;

    // Called outside the lock with the component it wraps.
    ProxyComponent* raw = entry->makeProxy(entry->component.get());
    if (raw == nullptr)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, ePROXY_NOT_CREATED,
                                          "[ComponentManager::getProxy()] no proxy made for '%S'",
                                          id.getString().c_str());
        return ePROXY_NOT_CREATED;
    }
    // A proxy made by a library keeps that library loaded until it is deleted.
    std::shared_ptr<ProxyComponent> owned(raw, [library = entry->library](ProxyComponent* p) { delete p; });
    bool alive = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto current = m_components.find(key);
        // Comparing the entry pointer, not just the key, catches a component destroyed and made
        // again under the same key meanwhile.
        alive = current != m_components.end() && current->second == entry;
        if (alive)
            m_proxies.emplace(raw, ProxyRecord{key, owned});
    }
    if (!alive)
    {
        // The component was destroyed while its proxy was being made.
        owned->handleEvent(EventDestroyingComponent(id));
        return eUNKNOWN_COMPONENT;
    }
    proxy = raw;
    return eOK;
}

int CComponentManager::releaseProxy(ProxyComponent* proxy)
{
    // Unknown pointers are logged and refused; only pointers recorded by getProxy are deleted
    // here.
    if (proxy == nullptr)
        return eNULL_ARGUMENT;
    // Declared before the lock: the proxy is deleted after the lock is let go.
    std::shared_ptr<ProxyComponent> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_proxies.find(proxy);
        if (found != m_proxies.end())
        {
            // With the record erased the proxy is deleted when `released` leaves the function,
            // after the lock.
            released = std::move(found->second.proxy);
            m_proxies.erase(found);
        }
    }
    if (released == nullptr)
    {
        TesselLog_Static::logError_static(kComponent, kFile, kClass, eUNKNOWN_PROXY,
                                          "[ComponentManager::releaseProxy()] %p is not a proxy handed out",
                                          static_cast<const void*>(proxy));
        return eUNKNOWN_PROXY;
    }
    return eOK;
}

// Scans every proxy record; callers hold m_mutex. The records stay in m_proxies, so a proxy
// outlives its component until releaseProxy.
std::vector<std::shared_ptr<ProxyComponent>> CComponentManager::proxiesOf(const Key& key) const
{
    std::vector<std::shared_ptr<ProxyComponent>> proxies;
    for (const auto& [pointer, record] : m_proxies)
        if (record.componentKey == key)
            proxies.push_back(record.proxy);
    return proxies;
}

void CComponentManager::destroyEntry(std::shared_ptr<Entry> entry,
                                     const std::vector<std::shared_ptr<ProxyComponent>>& proxies)
{
    // Called without the lock, so proxies may call back into the manager while handling the event.
    const EventDestroyingComponent event(entry->id);
    for (const auto& proxy : proxies)
        proxy->handleEvent(event);
    // The component goes with the last reference, normally this one.
    entry.reset();
}

int CComponentManager::destroyComponent(const ID& id)
{
    const Key key = keyOf(id);
    std::shared_ptr<Entry> entry;
    std::vector<std::shared_ptr<ProxyComponent>> proxies;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_components.find(key);
        if (found == m_components.end())
            return eUNKNOWN_COMPONENT;
        entry = std::move(found->second);
        m_components.erase(found);
        proxies = proxiesOf(key);
    }
    destroyEntry(std::move(entry), proxies);
    return eOK;
}

void CComponentManager::destroyAllComponents()
{
    // A destructor may bring a component back; a few rounds settle that, without looping forever.
    for (int round = 0; round < 4; ++round)
    {
        // Each round destroys library-made components before host-registered ones; holding the
        // entries here lets their destructors run outside the lock after the map is cleared.
        std::vector<std::pair<std::shared_ptr<Entry>, std::vector<std::shared_ptr<ProxyComponent>>>> doomed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const bool fromLibrary : {true, false})
                for (const auto& [key, entry] : m_components)
                    if ((entry->library != nullptr) == fromLibrary)
                        doomed.emplace_back(entry, proxiesOf(key));
            m_components.clear();
        }
        // A destructor that calls getComponent brings an entry back for the next round; four
        // rounds at most.
        if (doomed.empty())
            break;
        for (auto& [entry, proxies] : doomed)
            destroyEntry(std::move(entry), proxies);
    }
    // Libraries still used by live proxies stay loaded until those are given back.
    std::map<std::string, std::shared_ptr<Library>> libraries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After the swap, a Library no component or proxy still holds is dlclosed when `libraries`
        // goes out of scope, outside the lock.
        libraries.swap(m_libraries);
    }
}

void CComponentManager::setLibraryPath(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects only later loads: libraries already in m_libraries are reused from there.
    m_libraryPath = folder;
}

int CComponentManager::getLiveProxyCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Proxies handed out by getProxy and not yet given to releaseProxy, including those whose
    // component is destroyed.
    return static_cast<int>(m_proxies.size());
}

bool CComponentManager::hasComponent(const ID& id) const
{
    const Key key = keyOf(id);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A key being made in m_creating does not count until its creation succeeds.
    return m_components.count(key) != 0;
}
