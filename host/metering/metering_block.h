// The shared-memory block through which a stream processor publishes its level meters.
//
//   offset  size  field
//        0     4  int32 ready: 0 free for the processor, 1 unread data for the monitor
//        4    64  input:  8 × {int32 present, float32 peak}, slots L R C LFE BL BR SL SR
//       68    64  output: 8 × {int32 present, float32 peak}, same order
//      132     4  reserved, 0
//      136     8  float64 load of the last call before the publication
//
// The processor writes the records and the load while ready is 0 and then sets ready with a
// release store; the monitor loads ready with acquire, reads, and stores 0 with release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx {

struct MeteringRecord {
  std::int32_t present;
  float peak;
};

struct MeteringBlock {
  std::int32_t ready;
  MeteringRecord input[8];
  MeteringRecord output[8];
  std::int32_t reserved;
  double load;
};
static_assert(sizeof(MeteringBlock) == 144);
static_assert(offsetof(MeteringBlock, input) == 4);
static_assert(offsetof(MeteringBlock, output) == 68);
static_assert(offsetof(MeteringBlock, reserved) == 132);
static_assert(offsetof(MeteringBlock, load) == 136);

// Registry entries under the machine hive.
inline constexpr char16_t kMeteringKeyPath[] = u"Software\\Morvane\\LevelMetering";
inline constexpr char16_t kEnableMeteringValue[] = u"EnableMetering";
// Non-zero: the block also grants the owner's group read and write (default: owner only).
inline constexpr char16_t kMeteringGroupAccessValue[] = u"MeteringGroupAccess";
inline constexpr char16_t kMeteringObjectNameValue[] = u"MeteringObjectName";
// The longest object name a reader takes, in bytes of UTF-16 with the terminating zero.
inline constexpr std::size_t kMaxMeteringObjectNameBytes = 512;
inline constexpr char16_t kMeteringObjectPrefix[] = u"Global\\Morvane.";
inline constexpr char16_t kGfxSubKey[] = u"GFX";
inline constexpr char16_t kLfxSubKey[] = u"LFX";

// True for a braced GUID in text form, the name of a processor's announcement key.
inline bool IsGuidKeyName(std::u16string_view guidKey) {
  if (guidKey.size() != 38 || guidKey.front() != u'{' || guidKey.back() != u'}') return false;
  for (std::size_t i = 1; i + 1 < guidKey.size(); ++i) {
    const char16_t c = guidKey[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex =
        (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (dash ? c != u'-' : !hex) return false;
  }
  return true;
}

// True when an announcement is one that a processor makes: its key is a braced GUID and its
// block is named after it. Readers open (and the sweep may remove) only such blocks, so a
// registry entry cannot point them at another program's shared memory.
inline bool IsMeteringAnnouncement(std::u16string_view guidKey, std::u16string_view objectName) {
  if (!IsGuidKeyName(guidKey)) return false;
  const std::u16string_view prefix(kMeteringObjectPrefix);
  return objectName.size() == prefix.size() + guidKey.size() &&
         objectName.substr(0, prefix.size()) == prefix &&
         objectName.substr(prefix.size()) == guidKey;
}

}  // namespace qx
