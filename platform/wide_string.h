// Wide strings of the host side: UTF-16 in char16_t, as the host hands them over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// Number of UTF-16 units before the terminating zero.
std::size_t WideLength(const char16_t* text);

// UTF-8 to UTF-16; false (and out untouched) on a malformed sequence.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// UTF-16 to UTF-8; false (and out untouched) on an unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view in, std::string* out);

// For literals and names known to be ASCII.
std::u16string WidenAscii(std::string_view ascii);

}  // namespace qx
