/*
 * Keeps each thread's own last error code for GetLastError and SetLastError.
 */
#include "Win32Types.h"

namespace
{
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD errorCode)
{
    t_lastError = errorCode;
}
