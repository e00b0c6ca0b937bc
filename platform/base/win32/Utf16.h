// The program's UTF-8 strings at the Windows build's UTF-16 system interfaces.
#pragma once

#include <string>

namespace platform {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

}  // namespace platform
