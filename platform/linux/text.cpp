// Error codes and their messages, the code page and the thread's locale.
#include <algorithm>
#include <cwctype>

#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

namespace {

thread_local DWORD t_last_error = ERROR_SUCCESS;
thread_local LCID t_locale = LOCALE_USER_DEFAULT;

constexpr std::pair<DWORD, std::wstring_view> kMessages[] = {
    {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory.\r\n"},
};

// A capacity of 0 asks for the length.
template <class Char>
int deliver(const std::basic_string<Char>& text, Char* to, int capacity) {
  const int length = static_cast<int>(text.size());
  if (capacity == 0) return length;
  if (capacity < length) return 0;
  std::copy(text.begin(), text.end(), to);
  return length;
}

}  // namespace

std::wstring qel::stand_in::widen(std::string_view text) {
  std::wstring wide;
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string qel::stand_in::narrow(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t c : text) bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  return bytes;
}

DWORD qel::stand_in::copy_text(std::wstring_view text, wchar_t* to, DWORD capacity) {
  if (capacity == 0) return 0;
  const size_t length = text.copy(to, capacity - 1);
  to[length] = 0;
  return static_cast<DWORD>(length);
}

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD error) { t_last_error = error; }

DWORD FormatMessageW(DWORD, const void*, DWORD error, DWORD, LPWSTR text, DWORD capacity, void*) {
  for (const auto& [code, message] : kMessages) {
    if (code == error) return copy_text(message, text, capacity);
  }
  return 0;
}

int MultiByteToWideChar(UINT, DWORD, const char* from, int length, LPWSTR to, int capacity) {
  return deliver(widen({from, static_cast<size_t>(length)}), to, capacity);
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR from, int length, char* to, int capacity, const char*,
                        BOOL*) {
  return deliver(narrow({from, static_cast<size_t>(length)}), to, capacity);
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
  std::transform(text, text + length, text, std::towupper);
  return length;
}

LCID GetThreadLocale() { return t_locale; }

BOOL SetThreadLocale(LCID locale) {
  t_locale = locale;
  return TRUE;
}
