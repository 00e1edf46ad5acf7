// GUIDs from the system's random source, and their braced upper-case text.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

// A fresh random (version 4) GUID; false when the random source fails.
bool CreateGuid(Guid* out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters).
std::u16string GuidToString(const Guid& guid);

// Replaces the random source for the whole process (null restores it); a source that returns
// false makes CreateGuid fail.
using GuidSource = bool (*)(Guid* out);
void SetGuidSource(GuidSource source);

}  // namespace qx
