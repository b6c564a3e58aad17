// UTF-8 <-> UTF-16 and error texts on Windows.
#include "platform/windows_text.h"

#include <windows.h>

#include <cstdio>

namespace kbz::platform {

// The first call passes no buffer and only measures; the second fills a string of exactly that
// size. The explicit length means no terminating null is counted. Empty input returns at once.
std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int need = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed measurement gives an empty result. The second call's result is not checked.
  if (need <= 0) return {};
  std::wstring wide(static_cast<size_t>(need), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), need);
  return wide;
}

// Uses the same measure-then-fill pattern in the other direction.
std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int need =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (need <= 0) return {};
  std::string narrow(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), need, nullptr, nullptr);
  return narrow;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through the address passed here. It must be freed with LocalFree.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = Utf8FromWide(std::wstring(buffer, length));
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // With no text, code 1234 gives "system error 1234".
  if (text.empty()) {
    char number[48];
    std::snprintf(number, sizeof number, "system error %lu", code);
    text = number;
  }
  return text;
}

}  // namespace kbz::platform
