// Windows only: text between the UTF-8 the host keeps and the UTF-16 of the system's calls, and the system's
// explanation of an error code.
#pragma once

#include <string>

namespace kbz::platform {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// FormatMessageW's text for a GetLastError() code, as UTF-8 without the line end; the number when the system
// has no text.
std::string SystemErrorText(unsigned long code);

}  // namespace kbz::platform
