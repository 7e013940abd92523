/*
 * Manages one Windows Task Scheduler task, named and described by a ScheduledTaskParams that the
 * helper holds by reference. It can create or rewrite the task, delete it, report whether the
 * current user can see it, and check an existing task against the parameters, returning a result
 * code. Each of these methods validates the parameters, opens a COM scope and creates its own
 * ITaskScheduler. The lookups go through getExistingTask, which tells a present, an absent and an
 * access-denied task apart. checkSchedulerServiceRunning works on its own, asking the service
 * control manager whether the scheduler service runs, and every failure goes to the logger in
 * s_logFunction through logLine.
 */
#include "CScheduledTaskHelper.h"

#include "ComApartmentScope.h"
#include "ComPtr.h"
#include "IPersistFile.h"
#include "ITask.h"
#include "ITaskScheduler.h"
#include "Win32File.h"
#include "Win32Service.h"
#include "Win32System.h"
#include "_com_error.h"

#include <cstring>

using namespace OnlineUpdateCommand_NS;

// Every line of this file goes through this function. It starts as the framework's static logger,
// and setting it to null silences logLine.
TesselLogFunction s_logFunction = &TesselLog_Static::log_static;

namespace
{
// Log level for conditions that make a method fail.
const int kFailure = 16;
// Log level for conditions that a method logs and then goes on from.
const int kTolerated = 1;
// getExistingTask treats this Activate result as "no such task" rather than as an error.
const HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
// Trigger type that checkScheduledTask expects on the task's first trigger.
const WORD kDaily = TASK_TIME_TRIGGER_DAILY;

// An argument as the format takes it: an error's text, put together only for a line that is
// written; anything else as it is.
const char* formatted(const _com_error& error)
{
    // The text belongs to the _com_error, which is a temporary made in the caller's argument list,
    // so it stays valid until that logLine call returns.
    return error.ErrorMessage();
}

// The overload for every other argument, passed to the format unchanged.
template <typename Arg>
Arg formatted(Arg arg)
{
    return arg;
}

// Sends one line under fixed component, module and class names. The args are held by reference, so
// an error's text is only looked up after the level check has passed.
template <typename... Args>
void logLine(int level, const wchar_t* format, const Args&... args)
{
    // Read once, so the null test and the call use the same pointer.
    const TesselLogFunction log = s_logFunction;
    if (log == nullptr)
        return;
    // The framework's logger drops a line its level does not record, so nothing is put together
    // for it; another logger gets every line.
    if (log == &TesselLog_Static::log_static && !TesselLog_Static::isRecorded_static(level))
        return;
    log(level, 0, "ProcToolConfiguration", "ProcToolConfiguration.dll", "OnLineUpdateCommand", format,
        formatted(args)...);
}

// An HRESULT as the formats' %lX takes it.
unsigned long hex(HRESULT hr)
{
    // Going through uint32_t keeps the HRESULT's 32 bits. A failure code, which is negative as a
    // signed value, then prints as its eight hex digits with no sign extension.
    return static_cast<unsigned long>(static_cast<uint32_t>(hr));
}

// Creates the in-process Task Scheduler object. scheduler takes whatever pointer CoCreateInstance
// wrote, so the caller checks both the HRESULT and the pointer.
HRESULT createScheduler(ComPtr<ITaskScheduler>& scheduler)
{
    void* object = nullptr;
    const HRESULT hr =
        CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler, &object);
    scheduler.reset(static_cast<ITaskScheduler*>(object));
    return hr;
}

// A string handed out by a task, copied and freed.
ACE_WString takeTaskString(LPWSTR text)
{
    // Copied first because the caller owns the string from the task's allocator, and after
    // CoTaskMemFree the pointer must not be read.
    ACE_WString copy(text);
    CoTaskMemFree(text);
    return copy;
}
}

CScheduledTaskHelper::CScheduledTaskHelper(ScheduledTaskParams& params) : m_rParams(params)
{
}

CScheduledTaskHelper::~CScheduledTaskHelper() = default;

// Returns true only when the service control manager reports the "Schedule" service in the
// SERVICE_RUNNING state. Failing to open the manager, to open the service or to interrogate it is
// logged and gives false.
bool CScheduledTaskHelper::checkSchedulerServiceRunning()
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr)
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::checkSchedulerServiceRunning: error getting service manager, last error is '%li'",
            static_cast<long>(GetLastError()));
        return false;
    }
    const wchar_t* serviceName = L"Schedule";
    // Only SERVICE_INTERROGATE is requested, which is the right that ControlService with
    // SERVICE_CONTROL_INTERROGATE uses.
    SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_INTERROGATE);
    if (service == nullptr)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkSchedulerServiceRunning: fail getting service '%s', last error is '%li'",
                serviceName, static_cast<long>(GetLastError()));
        // The manager handle was opened before the service lookup failed, so it is closed on this
        // path too.
        CloseServiceHandle(manager);
        return false;
    }
    SERVICE_STATUS status;
    // Zeroed so that dwCurrentState holds no stale value if ControlService does not fill it.
    std::memset(&status, 0, sizeof status);
    bool running = false;
    if (!ControlService(service, SERVICE_CONTROL_INTERROGATE, &status))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::checkSchedulerServiceRunning: fail getting status for service '%s', last error is "
            L"%li",
            serviceName, static_cast<long>(GetLastError()));
    }
    else if (status.dwCurrentState == SERVICE_RUNNING)
    {
        running = true;
    }
    else
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkSchedulerServiceRunning: service '%s' is not running",
                serviceName);
    }
    // Closed in the reverse order of opening, service before manager, on the path that got both
    // handles.
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

// Looks up the task named by rParams and puts the found pointer, with its reference, into
// rTaskPtr. Callers pass ComPtr::ref(), so that reference becomes theirs. A true result covers
// three outcomes the caller must tell apart: found (non-null pointer), absent (kFileNotFound with
// a null pointer) and access denied (accessDenied set). False means the lookup itself failed.
bool getExistingTask(ITaskScheduler* rTaskSchedPtr, const ScheduledTaskParams& rParams, ITask*& rTaskPtr,
                     bool& accessDenied)
{
    // Any pointer already held is released first, so a reused out-parameter does not leak its
    // reference.
    if (rTaskPtr != nullptr)
    {
        rTaskPtr->Release();
        rTaskPtr = nullptr;
    }
    // Cleared up front, so it is only true when this call saw E_ACCESSDENIED.
    accessDenied = false;
    if (!rParams.isValid())
    {
        logLine(kFailure, L"getExistingTask: rParams is not valid");
        return false;
    }
    if (rTaskSchedPtr == nullptr)
    {
        logLine(kFailure, L"getExistingTask: rTaskSchedPtr is NULL");
        return false;
    }

    const ACE_WString taskName = rParams.getTaskName();
    IUnknown* unknown = nullptr;
    const HRESULT hr = rTaskSchedPtr->Activate(taskName.c_str(), IID_ITask, &unknown);
    // Stored before the HRESULT is examined, so any pointer returned along with an error is still
    // handed to the caller and released with it.
    rTaskPtr = static_cast<ITask*>(unknown);

    switch (hr)
    {
    case S_OK:
        // A success must come with an object; S_OK with a null pointer counts as a failed lookup.
        if (rTaskPtr == nullptr)
        {
            logLine(kFailure, L"getExistingTask: rTaskSchedPtr->Activate('%s') returns S_OK but rTaskPtr is NULL",
                    taskName.c_str());
            return false;
        }
        return true;
    case kFileNotFound:
        // An absent task must come with no object; a pointer here makes the answer unclear, so the
        // lookup fails.
        if (rTaskPtr != nullptr)
        {
            logLine(
                kFailure,
                L"getExistingTask: rTaskSchedPtr->Activate('%s') return COR_E_FILENOTFOUND but rTaskPtr is not NULL",
                taskName.c_str());
            return false;
        }
        return true;
    case E_ACCESSDENIED:
        logLine(
            kTolerated,
            L"getExistingTask: rTaskSchedPtr->Activate('%s') failed with HRESULT '0x%lX' ('%S') - most likely tasks "
            L"exists but we don't have privileges to access it",
            taskName.c_str(), hex(hr), _com_error(hr));
        // Reported as a successful lookup, which leaves the caller to decide what a task it cannot
        // open means.
        accessDenied = true;
        return true;
    case E_OUTOFMEMORY:
    case E_INVALIDARG:
    case SCHED_E_UNKNOWN_OBJECT_VERSION:
        logLine(kFailure,
                L"getExistingTask: rTaskSchedPtr->Activate('%s') failed with documented HRESULT '0x%lX' ('%S')",
                taskName.c_str(), hex(hr), _com_error(hr));
        return false;
    default:
        logLine(kFailure,
                L"getExistingTask: rTaskSchedPtr->Activate('%s') failed with undocumented HRESULT '0x%lX' ('%S')",
                taskName.c_str(), hex(hr), _com_error(hr));
        return false;
    }
}

// Returns the absolute form of path with A to Z lowered, or "" when _wfullpath fails, for example
// when the result does not fit in 260 characters. Relative paths resolve against this process's
// current directory. Example: L"C:\\Tools\\..\\App.EXE" becomes L"c:\\app.exe".
ACE_WString getAbsolutePathLowercase(const wchar_t* path)
{
    wchar_t absolute[260] = {};
    if (_wfullpath(absolute, path, 260) == nullptr)
        return ACE_WString(L"");
    // As the C library's tolower in the default locale: only A to Z change.
    for (wchar_t* c = absolute; *c != L'\0'; ++c)
        if (*c >= L'A' && *c <= L'Z')
            *c = static_cast<wchar_t>(*c - L'A' + L'a');
    return ACE_WString(absolute);
}

// Makes the scheduled task match m_rParams. An existing task is reused after all its triggers are
// deleted, unless failIfAlreadyExists is set; otherwise a new work item is made. It then sets the
// program, its parameters, the current user as account, the flags and one daily trigger. The task
// is only written by the final Save, and the first failing step logs and returns false before that
// point.
bool CScheduledTaskHelper::createScheduledTask(bool failIfAlreadyExists)
{
    if (!m_rParams.isValid())
    {
        logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: m_rParams is not valid");
        return false;
    }
    // Declared before every COM pointer, so it is destroyed after they have all been released.
    const ComApartmentScope apartment;
    ComPtr<ITaskScheduler> scheduler;
    HRESULT hr = createScheduler(scheduler);
    if (FAILED(hr))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::createScheduledTask: CoCreateInstance(CLSID_CTaskScheduler) failed with HRESULT "
            L"'0x%lX' ('%S')",
            hex(hr), _com_error(hr));
        return false;
    }
    if (!scheduler)
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::createScheduledTask: CoCreateInstance(CLSID_CTaskScheduler) OK but smart pointer "
            L"is NULL");
        return false;
    }

    const ACE_WString taskName = m_rParams.getTaskName();
    ComPtr<ITask> task;
    bool accessDenied = false;
    // accessDenied is not consulted here. Only whether task holds a pointer decides between
    // reusing the task and making a new work item.
    if (!getExistingTask(scheduler.get(), m_rParams, task.ref(), accessDenied))
    {
        logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: getExistingTask('%s') failed", taskName.c_str());
        return false;
    }

    if (task)
    {
        if (failIfAlreadyExists)
        {
            logLine(
                kFailure,
                L"CScheduledTaskHelper::createScheduledTask: task '%s' already exists, and flag to fail in this case "
                L"is set",
                taskName.c_str());
            return false;
        }
        logLine(
            kTolerated,
            L"CScheduledTaskHelper::createScheduledTask: task '%s' already exists, and flag to fail in this case is "
            L"not set -> will reuse (possibly updating existing settings)",
            taskName.c_str());
        // Every existing trigger is removed, so the one created below is the task's only trigger,
        // which checkScheduledTask reads as trigger 0.
        WORD count = 0;
        hr = task->GetTriggerCount(&count);
        if (FAILED(hr))
        {
            logLine(kFailure,
                    L"CScheduledTaskHelper::createScheduledTask: GetTriggerCount failed with HRESULT '0x%lX' ('%S')",
                    hex(hr), _com_error(hr));
            return false;
        }
        // From the last trigger down: each deletion moves the later triggers down by one.
        for (WORD i = count; i > 0; --i)
        {
            // With a count of 3, indices 2, 1 and 0 are deleted in that order.
            const WORD index = static_cast<WORD>(i - 1);
            hr = task->DeleteTrigger(index);
            if (FAILED(hr))
            {
                logLine(kFailure,
                        L"CScheduledTaskHelper::createScheduledTask: DeleteTrigger('%hu') failed with HRESULT '0x%lX' "
                        L"('%S')",
                        static_cast<unsigned int>(index), hex(hr), _com_error(hr));
                return false;
            }
        }
        if (!task)
        {
            logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: ITaskPtr is NULL after 'logic' to manage "
                              L"failIfAlreadyExists flag (it's time to remove this flag and fix client 'design')");
            return false;
        }
    }
    else
    {
        IUnknown* unknown = nullptr;
        hr = scheduler->NewWorkItem(taskName.c_str(), CLSID_CTask, IID_ITask, &unknown);
        // Ownership of the new task passes to task before the HRESULT check, so it is released on
        // the failure path too.
        task.reset(static_cast<ITask*>(unknown));
        if (FAILED(hr))
        {
            logLine(kFailure,
                    L"CScheduledTaskHelper::createScheduledTask: NewWorkItem('%s') failed with HRESULT '0x%lX' ('%S')",
                    taskName.c_str(), hex(hr), _com_error(hr));
            return false;
        }
        if (!task)
        {
            logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: NewWorkItem OK but smart pointer is NULL");
            return false;
        }
    }

    hr = task->SetApplicationName(m_rParams.applicationPath().c_str());
    if (FAILED(hr))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::createScheduledTask: SetApplicationName('%s') failed with HRESULT '0x%lX' ('%S')",
            m_rParams.applicationPath().c_str(), hex(hr), _com_error(hr));
        return false;
    }
    hr = task->SetParameters(m_rParams.parameters().c_str());
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::createScheduledTask: SetParameters('%s') failed with HRESULT '0x%lX' ('%S')",
                m_rParams.parameters().c_str(), hex(hr), _com_error(hr));
        return false;
    }
    // Holds the account name of this process's user. The size passed to GetUserNameW counts
    // characters, terminator included.
    wchar_t userName[UNLEN + 1] = {};
    DWORD userNameSize = UNLEN + 1;
    if (!GetUserNameW(userName, &userNameSize))
    {
        logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: GetUserNameW failed with last error '%lu'",
                static_cast<unsigned long>(GetLastError()));
        return false;
    }
    // No password is passed; the task is tied to the current user's account name.
    hr = task->SetAccountInformation(userName, nullptr);
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::createScheduledTask: SetAccountInformation('%s') failed with HRESULT '0x%lX'",
                userName, hex(hr));
        return false;
    }
    // checkScheduledTask requires TASK_FLAG_RUN_ONLY_IF_LOGGED_ON; TASK_FLAG_INTERACTIVE is set
    // here but is not checked there.
    const DWORD flags = TASK_FLAG_INTERACTIVE | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
    hr = task->SetFlags(flags);
    if (FAILED(hr))
    {
        logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: SetFlags('%lu') failed with HRESULT '0x%lX'",
                static_cast<unsigned long>(flags), hex(hr));
        return false;
    }

    {
        // The trigger is released at the end of this block, before the task is saved.
        WORD newIndex = 0;
        ComPtr<ITaskTrigger> trigger;
        hr = task->CreateTrigger(&newIndex, &trigger.ref());
        if (FAILED(hr))
        {
            logLine(kFailure,
                    L"CScheduledTaskHelper::createScheduledTask: createTrigger failed with HRESULT '0x%lX' ('%S')",
                    hex(hr), _com_error(hr));
            return false;
        }
        if (!trigger)
        {
            logLine(kFailure, L"CScheduledTaskHelper::createScheduledTask: CreateTrigger OK but smart pointer is NULL");
            return false;
        }
        // The trigger begins on today's local date.
        SYSTEMTIME today;
        GetLocalTime(&today);
        TASK_TRIGGER record;
        // Zeroed so that every field not set below, such as the end date and the flags, is 0.
        // cbTriggerSize tells SetTrigger which layout it is given.
        std::memset(&record, 0, sizeof record);
        record.cbTriggerSize = sizeof(TASK_TRIGGER);
        record.wBeginYear = today.wYear;
        record.wBeginMonth = today.wMonth;
        record.wBeginDay = today.wDay;
        // _wtoi gives 0 for text that is not a number, so an empty startHour means hour 0, and
        // "07" gives 7. checkScheduledTask converts the same way, so both sides agree.
        record.wStartHour = static_cast<WORD>(_wtoi(m_rParams.startHour().c_str()));
        record.wStartMinute = static_cast<WORD>(_wtoi(m_rParams.startMinute().c_str()));
        record.TriggerType = TASK_TIME_TRIGGER_DAILY;
        // Runs every day.
        record.Type.Daily.DaysInterval = 1;
        hr = trigger->SetTrigger(&record);
        if (FAILED(hr))
        {
            logLine(kFailure,
                    L"CScheduledTaskHelper::createScheduledTask: SetTrigger failed with HRESULT '0x%lX' ('%S')",
                    hex(hr), _com_error(hr));
            return false;
        }
    }

    void* persistObject = nullptr;
    // The task is saved through its IPersistFile interface. QueryInterface adds a reference of its
    // own, which persistFile takes over.
    hr = task->QueryInterface(IID_IPersistFile, &persistObject);
    ComPtr<IPersistFile> persistFile(static_cast<IPersistFile*>(persistObject));
    if (FAILED(hr))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::createScheduledTask: QueryInterface(IID_IPersistFile) failed with HRESULT '0x%lX' "
            L"('%S')",
            hex(hr), _com_error(hr));
        return false;
    }
    if (!persistFile)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::createScheduledTask: QueryInterface(IID_IPersistFile) OK but smart pointer is "
                L"NULL");
        return false;
    }
    // The ITask reference is dropped here; the object stays alive through persistFile's reference
    // until Save is done.
    task.reset();
    // A null name saves to the task object's current file rather than to a path chosen here.
    hr = persistFile->Save(nullptr, TRUE);
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::createScheduledTask: persistFilePtr->Save failed with HRESULT '0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return false;
    }
    return true;
}

// Deletes the task named by m_rParams. When failIfNotExists is false, any failure of Delete counts
// as success, not only a missing task, and is logged at the tolerated level.
bool CScheduledTaskHelper::deleteScheduledTask(bool failIfNotExists)
{
    if (!m_rParams.isValid())
    {
        logLine(kFailure, L"CScheduledTaskHelper::deleteScheduledTask: m_rParams is not valid");
        return false;
    }
    const ComApartmentScope apartment;
    ComPtr<ITaskScheduler> scheduler;
    HRESULT hr = createScheduler(scheduler);
    if (FAILED(hr))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::deleteScheduledTask: CoCreateInstance(CLSID_CTaskScheduler) failed with HRESULT "
            L"'0x%lX' ('%S')",
            hex(hr), _com_error(hr));
        return false;
    }
    if (!scheduler)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::deleteScheduledTask:CoCreateInstance(CLSID_CTaskScheduler) was OK but smart "
                L"pointer is NULL");
        return false;
    }

    const ACE_WString taskName = m_rParams.getTaskName();
    hr = scheduler->Delete(taskName.c_str());
    if (SUCCEEDED(hr))
        return true;
    if (!failIfNotExists)
    {
        logLine(
            kTolerated,
            L"CScheduledTaskHelper::deleteScheduledTask: ITSPtr->Delete('%s') failed with HRESULT '0x%lX' ('%S'), but "
            L"failIfNotExists is not set",
            taskName.c_str(), hex(hr), _com_error(hr));
        return true;
    }
    logLine(kFailure,
            L"CScheduledTaskHelper::deleteScheduledTask: ITSPtr->Delete('%s') failed with HRESULT '0x%lX' ('%S'), and "
            L"failIfNotExists is set",
            taskName.c_str(), hex(hr), _com_error(hr));
    return false;
}

// Reports through taskExists whether the lookup returned a task pointer, and through accessDenied
// whether the scheduler refused access. On a false result taskExists is left as the caller had it.
bool CScheduledTaskHelper::checkTaskAvailableForCurrentUser(bool& taskExists, bool& accessDenied)
{
    if (!m_rParams.isValid())
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkTaskAvailableForCurrentUser: m_rParams is not valid");
        return false;
    }
    const ComApartmentScope apartment;
    ComPtr<ITaskScheduler> scheduler;
    const HRESULT hr = createScheduler(scheduler);
    if (FAILED(hr))
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::checkTaskAvailableForCurrentUser: CoCreateInstance(CLSID_CTaskScheduler) failed "
            L"with HRESULT '0x%lX' ('%S')",
            hex(hr), _com_error(hr));
        return false;
    }
    if (!scheduler)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkTaskAvailableForCurrentUser:CoCreateInstance(CLSID_CTaskScheduler) was OK "
                L"but smart pointer is NULL");
        return false;
    }
    ComPtr<ITask> task;
    if (!getExistingTask(scheduler.get(), m_rParams, task.ref(), accessDenied))
        return false;
    taskExists = static_cast<bool>(task);
    return true;
}

// Compares the registered task with m_rParams one property at a time and returns at the first
// difference. It gives eWRONG_SETTINGS for invalid parameters or any mismatch,
// eCAN_NOT_ACCESS_SERVICE when the scheduler or the task cannot be reached, and
// eTASK_NOT_REGISTERED when the task is absent. eUNKNOWN_ERROR means a read from the task failed,
// and eOK means status, flags, parameters, program and first trigger all match.
_enum_CheckConfigurationScheduledTaskResult CScheduledTaskHelper::checkScheduledTask()
{
    if (!m_rParams.isValid())
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: m_rParams is not valid");
        return eWRONG_SETTINGS;
    }
    const ComApartmentScope apartment;
    ComPtr<ITaskScheduler> scheduler;
    HRESULT hr = createScheduler(scheduler);
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: CoCreateInstance(CLSID_CTaskScheduler) failed with HRESULT "
                L"'0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return eCAN_NOT_ACCESS_SERVICE;
    }
    if (!scheduler)
    {
        logLine(
            kFailure,
            L"CScheduledTaskHelper::checkScheduledTask: CoCreateInstance(CLSID_CTaskScheduler) OK but smart pointer "
            L"is NULL");
        return eCAN_NOT_ACCESS_SERVICE;
    }

    const ACE_WString taskName = m_rParams.getTaskName();
    ComPtr<ITask> task;
    bool accessDenied = false;
    if (!getExistingTask(scheduler.get(), m_rParams, task.ref(), accessDenied))
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: getExistingTask('%s') failed", taskName.c_str());
        return eCAN_NOT_ACCESS_SERVICE;
    }
    if (!task)
    {
        if (accessDenied)
        {
            logLine(kFailure,
                    L"CScheduledTaskHelper::checkScheduledTask: task('%s') probably exists but current user rights do "
                    L"not allow to access it (did you change this login from admin to normal user?), and flag to fail "
                    L"if task not found is true",
                    taskName.c_str());
            return eCAN_NOT_ACCESS_SERVICE;
        }
        logLine(
            kFailure,
            L"CScheduledTaskHelper::checkScheduledTask: task('%s') does not exist, and flag to fail if task not found "
            L"is true",
            taskName.c_str());
        return eTASK_NOT_REGISTERED;
    }

    HRESULT status = 0;
    hr = task->GetStatus(&status);
    // Only an exact S_OK is accepted; any other success code counts as a failed read.
    if (hr != S_OK)
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: GetStatus failed with HRESULT '0x%lX'", hex(hr));
        return eUNKNOWN_ERROR;
    }
    // Only the ready, running and not-yet-run statuses pass; any other status gives
    // eWRONG_SETTINGS.
    if (status != SCHED_S_TASK_READY && status != SCHED_S_TASK_RUNNING && status != SCHED_S_TASK_HAS_NOT_RUN)
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: task has invalid or unknown status '%li'",
                static_cast<long>(status));
        return eWRONG_SETTINGS;
    }

    DWORD flags = 0;
    hr = task->GetFlags(&flags);
    if (FAILED(hr))
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: GetFlags failed with HRESULT '0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return eUNKNOWN_ERROR;
    }
    // Only this flag is required; the interactive flag that createScheduledTask sets is not
    // checked.
    if ((flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON) == 0)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: task flags '%lu' not set to run only if logged in, this "
                L"creates message problems",
                static_cast<unsigned long>(flags));
        return eWRONG_SETTINGS;
    }

    LPWSTR text = nullptr;
    hr = task->GetParameters(&text);
    if (FAILED(hr))
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: GetParameters failed with HRESULT '0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return eUNKNOWN_ERROR;
    }
    if (text == nullptr)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: GetParameters succeeded but returned NULL string");
        return eUNKNOWN_ERROR;
    }
    const ACE_WString parameters = takeTaskString(text);
    // Compared exactly, case included.
    if (parameters != m_rParams.parameters())
    {
        logLine(kTolerated,
                L"CScheduledTaskHelper::checkScheduledTask: invalid startup parameters '%s' - '%s' expected",
                parameters.c_str(), m_rParams.parameters().c_str());
        return eWRONG_SETTINGS;
    }

    text = nullptr;
    hr = task->GetApplicationName(&text);
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: GetApplicationName failed with HRESULT '0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return eUNKNOWN_ERROR;
    }
    if (text == nullptr)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: GetApplicationName succeeded but returned NULL string");
        return eUNKNOWN_ERROR;
    }
    const ACE_WString application = takeTaskString(text);
    // Both sides are made absolute and lowercased, so "C:\\App\\Run.exe" and "c:\\app\\run.exe"
    // match.
    const ACE_WString foundPath = getAbsolutePathLowercase(application.c_str());
    const ACE_WString expectedPath = getAbsolutePathLowercase(m_rParams.applicationPath().c_str());
    // A path that cannot be made absolute ("") matches nothing, not even another such path.
    if (foundPath.is_empty() || expectedPath.is_empty() || foundPath != expectedPath)
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: unexpeted executable '%s' (abs path '%s') - should be '%s' "
                L"with abs path '%s')",
                application.c_str(), foundPath.c_str(), m_rParams.applicationPath().c_str(), expectedPath.c_str());
        return eWRONG_SETTINGS;
    }

    ComPtr<ITaskTrigger> trigger;
    // Only trigger 0 is examined; a task written by createScheduledTask has exactly one trigger.
    hr = task->GetTrigger(0, &trigger.ref());
    if (FAILED(hr))
    {
        logLine(kFailure,
                L"CScheduledTaskHelper::checkScheduledTask: task->GetTrigger failed with HRESULT '0x%lX' ('%S')",
                hex(hr), _com_error(hr));
        return eUNKNOWN_ERROR;
    }
    if (!trigger)
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: GetTrigger OK but smart pointer is NULL");
        return eUNKNOWN_ERROR;
    }
    TASK_TRIGGER record;
    std::memset(&record, 0, sizeof record);
    // cbTriggerSize must hold the structure's size before GetTrigger fills it in.
    record.cbTriggerSize = sizeof(TASK_TRIGGER);
    trigger->GetTrigger(&record);
    if (record.TriggerType != kDaily)
    {
        logLine(kFailure, L"CScheduledTaskHelper::checkScheduledTask: unexpected (not daily) trigger settings '%i'",
                static_cast<int>(record.TriggerType));
        return eWRONG_SETTINGS;
    }

    // Converted as in createScheduledTask: a startHour of "7" and a startMinute of "30" expect
    // wStartHour 7 and wStartMinute 30. The day interval is not compared.
    const WORD expectedHour = static_cast<WORD>(_wtoi(m_rParams.startHour().c_str()));
    const WORD expectedMinute = static_cast<WORD>(_wtoi(m_rParams.startMinute().c_str()));
    if (record.wStartHour == expectedHour && record.wStartMinute == expectedMinute)
        return eOK;
    logLine(kFailure,
            L"CScheduledTaskHelper::checkScheduledTask: unexpected execution time '%02ih:%02im', should be "
            L"'%02ih:%02im' (string: '%sh:%sm')",
            static_cast<int>(record.wStartHour), static_cast<int>(record.wStartMinute), static_cast<int>(expectedHour),
            static_cast<int>(expectedMinute), m_rParams.startHour().c_str(), m_rParams.startMinute().c_str());
    return eWRONG_SETTINGS;
}
