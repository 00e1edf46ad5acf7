/*
 * Draws random GUIDs and formats them as text. CreateGuid uses the process-wide replacement source
 * when one is set; otherwise it takes 16 bytes from getrandom, stamps the version and variant bits
 * and packs the fields. The source pointer is the only shared state, held in an atomic so that it
 * can be swapped while other threads create GUIDs.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qx {
namespace {

std::atomic<GuidSource> gGuidSource{nullptr};

bool SystemRandomBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t done = 0;
  while (done < size) {
    // getrandom may deliver fewer bytes than asked, so each round continues at done.
    const ssize_t n = getrandom(bytes + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool CreateGuid(Guid* out) {
  if (out == nullptr) return false;
  if (GuidSource source = gGuidSource.load(std::memory_order_acquire)) return source(out);
  unsigned char raw[16];
  if (!SystemRandomBytes(raw, sizeof raw)) return false;
  raw[6] = static_cast<unsigned char>((raw[6] & 0x0F) | 0x40);  // version 4
  raw[8] = static_cast<unsigned char>((raw[8] & 0x3F) | 0x80);  // RFC 4122 variant
  Guid guid{};
  // Bytes go in most significant first, so the text shows them in drawn order: 12 34 56 78 becomes
  // data1 0x12345678.
  guid.data1 = (std::uint32_t{raw[0]} << 24) | (std::uint32_t{raw[1]} << 16) |
               (std::uint32_t{raw[2]} << 8) | raw[3];
  guid.data2 = static_cast<std::uint16_t>((raw[4] << 8) | raw[5]);
  guid.data3 = static_cast<std::uint16_t>((raw[6] << 8) | raw[7]);
  std::memcpy(guid.data4, raw + 8, 8);
  *out = guid;
  return true;
}

std::u16string GuidToString(const Guid& guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u16string text;
  text.reserve(38);
  auto put = [&text](std::uint64_t value, int digits) {
    // Starts at the top digit, which keeps leading zeros: 0x2A in 4 digits gives 002A.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      text.push_back(static_cast<char16_t>(kHex[(value >> shift) & 0xF]));
    }
  };
  text.push_back(u'{');
  put(guid.data1, 8);
  text.push_back(u'-');
  put(guid.data2, 4);
  text.push_back(u'-');
  put(guid.data3, 4);
  text.push_back(u'-');
  put(guid.data4[0], 2);
  put(guid.data4[1], 2);
  text.push_back(u'-');
  for (int i = 2; i < 8; ++i) put(guid.data4[i], 2);
  text.push_back(u'}');
  return text;
}

void SetGuidSource(GuidSource source) { gGuidSource.store(source, std::memory_order_release); }

}  // namespace qx
