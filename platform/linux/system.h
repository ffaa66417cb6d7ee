// Stand-ins for Windows' system services. Arguments that the project always leaves at their
// defaults are accepted and ignored.
#pragma once

#include <pthread.h>

#include "platform/linux/types.h"

#pragma GCC visibility push(default)

// ---- Errors, text and locale -------------------------------------------------------------------

DWORD GetLastError();
void SetLastError(DWORD error);

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
DWORD FormatMessageW(DWORD flags, const void* source, DWORD error, DWORD language, LPWSTR text,
                     DWORD capacity, void* arguments);

// The code page is Latin-1, so that any file name survives the way there and back.
inline constexpr UINT CP_ACP = 0;
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* from, int length, LPWSTR to,
                        int capacity);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR from, int length, char* to,
                        int capacity, const char* substitute, BOOL* substituted);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);

inline constexpr LCID LOCALE_NEUTRAL = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

// ---- Virtual memory ----------------------------------------------------------------------------

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_READWRITE = 4;

void* VirtualAlloc(void* address, SIZE_T size, DWORD type, DWORD protection);
BOOL VirtualFree(void* address, SIZE_T size, DWORD type);
BOOL VirtualLock(void* address, SIZE_T size);
BOOL VirtualUnlock(void* address, SIZE_T size);

// ---- Threads, events and time ------------------------------------------------------------------

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD EVENT_MODIFY_STATE = 2;

// The result is a HANDLE, or 0.
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start)(void*),
                         void* argument, unsigned flags, unsigned* thread_id);
HANDLE CreateEventW(void* security, BOOL manual_reset, BOOL signalled, LPCWSTR name);
BOOL SetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE from_process, HANDLE handle, HANDLE to_process, HANDLE* duplicate,
                     DWORD access, BOOL inheritable, DWORD options);
BOOL CloseHandle(HANDLE handle);

ULONGLONG GetTickCount64();

using CRITICAL_SECTION = pthread_mutex_t;
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spin_count);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// ---- Registry ----------------------------------------------------------------------------------

using HKEY = struct RegistryKeyHandle*;
extern RegistryKeyHandle* const HKEY_CLASSES_ROOT;
extern RegistryKeyHandle* const HKEY_LOCAL_MACHINE;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

LSTATUS RegCreateKeyExW(HKEY parent, LPCWSTR path, DWORD reserved, LPWSTR key_class, DWORD options,
                        DWORD access, void* security, HKEY* key, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
// The size of a text counts its terminator; a text without one is refused.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegDeleteTreeW(HKEY parent, LPCWSTR path);

// ---- Event tracing and the event log -----------------------------------------------------------

using REGHANDLE = ULONGLONG;
ULONG EventRegister(const GUID* provider, void* callback, void* context, REGHANDLE* registration);
ULONG EventUnregister(REGHANDLE registration);
ULONG EventWriteString(REGHANDLE registration, UCHAR level, ULONGLONG keyword, LPCWSTR text);

inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 4;
HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR name);
BOOL DeregisterEventSource(HANDLE source);
BOOL ReportEventW(HANDLE source, WORD type, WORD category, DWORD event_id, void* user,
                  WORD string_count, DWORD data_size, LPCWSTR* strings, void* data);

// ---- Modules and their resources ---------------------------------------------------------------

using HMODULE = struct LoadedModule*;
using HINSTANCE = HMODULE;
using HRSRC = const struct ModuleResource*;
using HGLOBAL = const void*;
using FARPROC = void (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(UINT_PTR{id}); }

// Loads a shared library made by qel_dll() and runs its DllMain. A bare name is looked for beside
// the stand-ins' own library, and gets the extension ".so" if it has none.
HMODULE LoadLibraryW(LPCWSTR path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD capacity);

// `id` is made by MAKEINTRESOURCEW; `type` is a text.
HRSRC FindResourceW(HMODULE module, LPCWSTR id, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);

#pragma GCC visibility pop
