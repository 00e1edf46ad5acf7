#include "tools/audio_stream.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tools/channel_layout.h"

namespace qx::tools {
namespace {

std::string SystemError(int error) { return std::strerror(error); }

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// "data : 8000 (should be 7600)": libsndfile's note that a chunk runs past the end of the file.
bool ParseShortChunk(const std::string& line, long long* promised, long long* held) {
  std::string name;
  std::istringstream in(line);
  in >> name;
  if (name != "data" && name != "SSND") return false;
  return std::sscanf(line.c_str(), "%*s : %lld (should be %lld)", promised, held) == 2 &&
         *promised > *held;
}

// With whole frames on both sides the shortfall is told in frames.
std::string ShortfallText(long long promised, long long held, sf_count_t frames) {
  if (frames > 0 && held % frames == 0 && promised % (held / frames) == 0) {
    const long long frameBytes = held / frames;
    return "the header promises " + std::to_string(promised / frameBytes) +
           " frames, the file holds " + std::to_string(frames);
  }
  return "the header promises " + std::to_string(promised) + " bytes of audio, the file holds " +
         std::to_string(held);
}

std::string Shortfall(SNDFILE* file, const SF_INFO& info) {
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::istringstream lines(log.data());
  std::string line;
  while (std::getline(lines, line)) {
    long long promised = 0;
    long long held = 0;
    if (ParseShortChunk(line, &promised, &held)) return ShortfallText(promised, held, info.frames);
  }
  return "";
}

sf_count_t IoLength(void* data) {
  auto* io = static_cast<AudioWriter::Io*>(data);
  if (io->truncateFirst) return 0;
  struct stat st {};
  if (::fstat(io->fd, &st) != 0) {
    io->lastErrno = errno;
    return -1;
  }
  return st.st_size;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* data) {
  auto* io = static_cast<AudioWriter::Io*>(data);
  const off_t at = ::lseek(io->fd, offset, whence);
  if (at < 0) io->lastErrno = errno;
  return at;
}

bool WriteAll(int fd, const char* bytes, std::size_t count, int* lastErrno) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *lastErrno = put < 0 ? errno : EIO;
      return false;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// An output written in place drops its old content at the first write.
bool TruncateFirst(AudioWriter::Io* io) {
  if (!io->truncateFirst) return true;
  if (::ftruncate(io->fd, 0) != 0) {
    io->lastErrno = errno;
    return false;
  }
  io->truncateFirst = false;
  return true;
}

sf_count_t IoWrite(const void* buffer, sf_count_t count, void* data) {
  auto* io = static_cast<AudioWriter::Io*>(data);
  if (!TruncateFirst(io)) return 0;
  return WriteAll(io->fd, static_cast<const char*>(buffer), static_cast<std::size_t>(count),
                  &io->lastErrno)
             ? count
             : 0;
}

sf_count_t IoTell(void* data) {
  auto* io = static_cast<AudioWriter::Io*>(data);
  const off_t at = ::lseek(io->fd, 0, SEEK_CUR);
  if (at < 0) io->lastErrno = errno;
  return at;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot + 1 == path.size() || dot == slash + 1 || (slash == std::string::npos && dot == 0))
    return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// A temporary file that disappears when closed.
int AnonymousFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = ::open(dir, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(dir) + "/qalvex64-spool-XXXXXX";
  fd = ::mkstemp(name.data());
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Whether a chain of symbolic links passes through /proc.
bool LinksIntoProc(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    std::string next(target);
    if (next.empty()) return false;
    if (next[0] != '/') {
      const std::size_t slash = path.find_last_of('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    if (next.rfind("/proc/", 0) == 0) return true;
    path = next;
  }
  return false;
}

// Whether a name is, or links to, entry 1 of this process's descriptor folder: /dev/stdout,
// /dev/fd/1, /proc/self/fd/1 and the like. A file that standard output is redirected to, named
// by its own name, is not.
bool NamesStandardOutput(std::string path) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  for (int hop = 0; hop < 40; ++hop) {
    const std::size_t slash = path.find_last_of('/');
    const std::string dir =
        slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    char real[PATH_MAX];
    if (path.substr(slash == std::string::npos ? 0 : slash + 1) == "1" &&
        ::realpath(dir.c_str(), real) != nullptr) {
      // /proc/PID/fd, or /proc/PID/task/TID/fd by way of /proc/thread-self
      const std::string folder(real);
      if (folder == own + "fd" || (folder.rfind(own + "task/", 0) == 0 && folder.size() > 3 &&
                                   folder.compare(folder.size() - 3, 3, "/fd") == 0)) {
        return true;
      }
    }
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    std::string next(target);
    if (next[0] != '/') {
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = next;
  }
  return false;
}

// The regular files that readers of this process have open, which an output written in place
// must not be.
std::vector<std::pair<dev_t, ino_t>>& OpenInputs() {
  static std::vector<std::pair<dev_t, ino_t>> inputs;
  return inputs;
}

bool IsOpenInput(int fd) {
  struct stat st {};
  const auto& inputs = OpenInputs();
  return ::fstat(fd, &st) == 0 && std::find(inputs.begin(), inputs.end(),
                                            std::make_pair(st.st_dev, st.st_ino)) != inputs.end();
}

// The most of a header looked at: a pipe holds 64 KiB before its writer waits.
constexpr std::size_t kMaxHead = 65536;

// The first count bytes of a pipe (fewer where it ends first), left in it for whoever reads it
// next. tee(2) copies what the pipe holds without taking it.
bool PeekPipe(int fd, std::size_t count, std::string* bytes) {
  int scratch[2];
  if (::pipe2(scratch, O_CLOEXEC) != 0) return false;
  // No more than either pipe holds: a writer waits on a full pipe, and tee fills no more.
  for (const int end : {fd, scratch[1]}) {
    const int capacity = ::fcntl(end, F_GETPIPE_SZ);
    if (capacity > 0) count = std::min(count, static_cast<std::size_t>(capacity));
  }
  bool ok = true;
  bool ended = false;
  for (;;) {
    const ssize_t got = ::tee(fd, scratch[1], count, SPLICE_F_NONBLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) {
      ok = false;  // not a pipe
      break;
    }
    bytes->assign(static_cast<std::size_t>(std::max<ssize_t>(got, 0)), '\0');
    for (std::size_t have = 0; have < bytes->size();) {
      const ssize_t n = ::read(scratch[0], bytes->data() + have, bytes->size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      have += static_cast<std::size_t>(n);
    }
    if (!ok || got == 0 || bytes->size() >= count || ended) break;
    pollfd p{fd, POLLIN, 0};
    if (got < 0) {
      ::poll(&p, 1, -1);  // empty: wait for the writer
      continue;
    }
    // Part of it there: look again shortly, once more when the writer has gone.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
      ended = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ::close(scratch[0]);
  ::close(scratch[1]);
  return ok;
}

std::uint32_t Be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::uint64_t Le64(const unsigned char* p) { return Le32(p) | (std::uint64_t{Le32(p + 4)} << 32); }

}  // namespace

// A field of a header that gives the length of its audio.
struct LengthField {
  std::size_t at = 0;
  int bytes = 4;
  bool bigEndian = false;
  std::uint64_t none = 0;  // its value in a header of no audio
};

// What a header says of the audio that follows it.
struct AudioReader::Head {
  std::size_t dataOffset = 0;   // where the audio starts: the header is the bytes before it
  std::uint64_t dataBytes = 0;  // as the header gives it
  bool unknown = false;         // a placeholder: the audio runs to the end of the input
  // A placeholder that a real length could also be: in a regular file it is real when the
  // file holds that much audio and chunks fill the rest of it.
  bool maybeReal = false;
  bool bigEndian = false;  // of its chunk sizes
  // Written again after itself and at the end of the stream, by a writer that cannot seek back
  // (sox to W64): those copies are no audio.
  bool restated = false;
  // Through a pipe libsndfile counts no length of this format (W64), so a real one is read here.
  bool pipeUncounted = false;
  std::vector<LengthField> lengths;
};

namespace {

using Peek = std::function<bool(std::size_t, std::string*)>;
using Head = AudioReader::Head;

// Whether a data size is sox's placeholder: as many whole frames as 0x7FFFF000 bytes hold.
bool SoxRiffPlaceholder(std::uint64_t data, std::uint32_t blockAlign) {
  return blockAlign > 0 && data % blockAlign == 0 && data <= 0x7FFFF000u &&
         0x7FFFF000u - data < blockAlign;
}

// A writer that cannot seek back to fill in the length puts a placeholder there: sox its own
// in the data size (0x7FFFF000 when the frame size divides it) and that plus the header in the
// RIFF size, others 0x7FFFF000, 0xFFFFFFFF or 0. An empty data chunk is taken as real when the
// RIFF size counts chunks after it.
bool RiffLengthUnknown(std::uint32_t riff, std::uint32_t data, std::uint32_t blockAlign,
                       std::size_t dataOffset) {
  if (data == 0x7FFFF000u || data == 0xFFFFFFFFu || SoxRiffPlaceholder(data, blockAlign)) {
    return true;
  }
  if (data != 0) return false;
  return riff == 0xFFFFFFFFu || riff - 0x7FFFF000u < 0x10000u ||
         std::size_t{riff} + 8 <= dataOffset;
}

// RIFF WAVE: chunks of a 4-byte name and a little-endian 32-bit size, up to "data". The frame
// count of a fact chunk is a length too.
bool ReadRiffHead(const Peek& peek, Head* head) {
  std::string b;
  const auto u = [&b] { return reinterpret_cast<const unsigned char*>(b.data()); };
  if (!peek(12, &b) || b.size() < 12 || b.compare(8, 4, "WAVE") != 0) return false;
  std::uint32_t blockAlign = 0;
  head->lengths = {{4, 4, false, 0}};
  for (std::size_t pos = 12; pos + 8 <= kMaxHead;) {
    if (!peek(pos + 24, &b) || b.size() < pos + 8) return false;
    const std::uint32_t size = Le32(u() + pos + 4);
    if (b.compare(pos, 4, "fmt ") == 0 && size >= 16 && b.size() >= pos + 24) {
      blockAlign = u()[pos + 20] | (u()[pos + 21] << 8);
    }
    if (b.compare(pos, 4, "fact") == 0 && size >= 4 && b.size() >= pos + 12) {
      head->lengths.push_back({pos + 8, 4, false, 0});
    }
    if (b.compare(pos, 4, "data") == 0) {
      head->dataOffset = pos + 8;
      head->dataBytes = size;
      head->unknown = RiffLengthUnknown(Le32(u() + 4), size, blockAlign, head->dataOffset);
      head->maybeReal = size == 0x7FFFF000u || SoxRiffPlaceholder(size, blockAlign);
      head->lengths[0].none = pos;
      head->lengths.push_back({pos + 4, 4, false, 0});
      return true;
    }
    pos += 8 + std::size_t{size} + (size & 1u);
  }
  return false;
}

// AIFF and AIFC: chunks of a 4-byte name and a big-endian 32-bit size; the frame count in COMM,
// the audio in SSND after its offset and block size words. sox to a pipe gives as many frames
// as 0x7F000000 bytes hold, and SSND their size; others 0xFFFFFFFF, or an SSND too small to
// hold its own two words.
bool ReadAiffHead(const Peek& peek, Head* head) {
  std::string b;
  const auto u = [&b] { return reinterpret_cast<const unsigned char*>(b.data()); };
  if (!peek(12, &b) || b.size() < 12 ||
      (b.compare(8, 4, "AIFF") != 0 && b.compare(8, 4, "AIFC") != 0)) {
    return false;
  }
  std::size_t comm = 0;
  std::uint32_t frames = 0;
  for (std::size_t pos = 12; pos + 16 <= kMaxHead;) {
    if (!peek(pos + 16, &b) || b.size() < pos + 8) return false;
    const std::uint32_t size = Be32(u() + pos + 4);
    if (b.compare(pos, 4, "COMM") == 0 && b.size() >= pos + 14) {
      comm = pos;
      frames = Be32(u() + pos + 10);
    }
    if (b.compare(pos, 4, "SSND") == 0) {
      if (comm == 0 || b.size() < pos + 16) return false;
      const std::uint32_t offset = Be32(u() + pos + 8);
      if (offset > kMaxHead) return false;
      head->dataOffset = pos + 16 + offset;
      head->dataBytes = size >= 8 + std::uint64_t{offset} ? size - 8 - std::uint64_t{offset} : 0;
      const std::uint64_t frameBytes = frames > 0 ? head->dataBytes / frames : 0;
      const bool sox =
          frameBytes > 0 && head->dataBytes % frames == 0 && 0x7F000000u / frameBytes == frames;
      head->unknown = size < 8 + std::uint64_t{offset} || size == 0xFFFFFFFFu || sox;
      head->maybeReal = sox;
      head->bigEndian = true;
      head->lengths = {{4, 4, true, head->dataOffset - 8},
                       {comm + 10, 4, true, 0},
                       {pos + 4, 4, true, 8 + std::uint64_t{offset}}};
      return true;
    }
    pos += 8 + std::size_t{size} + (size & 1u);
  }
  return false;
}

// Sun/NeXT AU: a fixed header of the audio's offset and size (big-endian, or little-endian
// under the reversed name), 0xFFFFFFFF meaning unknown.
bool ReadAuHead(const Peek& peek, Head* head) {
  std::string b;
  if (!peek(24, &b) || b.size() < 24) return false;
  const bool big = b.compare(0, 4, ".snd") == 0;
  const auto* u = reinterpret_cast<const unsigned char*>(b.data());
  const std::uint32_t offset = big ? Be32(u + 4) : Le32(u + 4);
  const std::uint32_t size = big ? Be32(u + 8) : Le32(u + 8);
  if (offset < 24 || offset > kMaxHead) return false;
  head->dataOffset = offset;
  head->dataBytes = size;
  head->unknown = size == 0xFFFFFFFFu;
  head->lengths = {{8, 4, big, 0}};
  return true;
}

// Sony Wave64: chunks named by 16-byte GUIDs with a little-endian 64-bit size that counts the
// chunk's own 24 bytes, each padded to 8 bytes. A data size below 24 cannot be real: sox to a
// pipe writes 23 (and its header twice before the audio and once after it).
bool ReadW64Head(const Peek& peek, Head* head) {
  static const char kWave[] = "wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
  static const char kData[] = "data\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
  static const char kFact[] = "fact\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
  std::string b;
  const auto u = [&b] { return reinterpret_cast<const unsigned char*>(b.data()); };
  if (!peek(40, &b) || b.size() < 40 || b.compare(24, 16, kWave, 16) != 0) return false;
  head->lengths = {{16, 8, false, 0}};
  for (std::size_t pos = 40; pos + 24 <= kMaxHead;) {
    if (!peek(pos + 32, &b) || b.size() < pos + 24) return false;
    const std::uint64_t size = Le64(u() + pos + 16);
    if (b.compare(pos, 16, kFact, 16) == 0 && size >= 32 && b.size() >= pos + 32) {
      head->lengths.push_back({pos + 24, 8, false, 0});  // its frame count
    }
    if (b.compare(pos, 16, kData, 16) == 0) {
      head->dataOffset = pos + 24;
      head->dataBytes = size >= 24 ? size - 24 : 0;
      head->unknown = size < 24 || size == UINT64_MAX;
      head->restated = head->unknown;
      head->pipeUncounted = true;
      head->lengths[0].none = head->dataOffset;
      head->lengths.push_back({pos + 16, 8, false, 24});
      return true;
    }
    if (size < 24 || size > kMaxHead) return false;
    pos += (static_cast<std::size_t>(size) + 7) & ~std::size_t{7};
  }
  return false;
}

// The header of a WAV, AIFF, AU or W64 input, up to its audio.
bool ReadHead(const Peek& peek, Head* head) {
  std::string b;
  if (!peek(16, &b) || b.size() < 16) return false;
  static const char kRiff[] = "riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00";
  if (b.compare(0, 4, "RIFF") == 0) return ReadRiffHead(peek, head);
  if (b.compare(0, 4, "FORM") == 0) return ReadAiffHead(peek, head);
  if (b.compare(0, 4, ".snd") == 0 || b.compare(0, 4, "dns.") == 0) return ReadAuHead(peek, head);
  if (b.compare(0, 16, kRiff, 16) == 0) return ReadW64Head(peek, head);
  return false;
}

// The header with its lengths saying "no audio", for libsndfile to read the rest of it from.
std::string EmptyHeader(const std::string& header, const Head& head) {
  std::string out = header;
  for (const LengthField& f : head.lengths) {
    for (int i = 0; i < f.bytes; ++i) {
      const int shift = 8 * (f.bigEndian ? f.bytes - 1 - i : i);
      out[f.at + static_cast<std::size_t>(i)] = static_cast<char>(f.none >> shift);
    }
  }
  return out;
}

// Whether chunks (a 4-character name and a 32-bit size each, padded to even) fill a file from
// `at` exactly to `end`: a length the file holds and ends after, not a placeholder the audio
// runs past.
bool ChunksFill(int fd, off_t at, off_t end, bool bigEndian) {
  bool padded = false;  // the last chunk's pad byte, which a file may lack at its end
  for (int count = 0; count < 4096 && at + 8 <= end; ++count) {
    unsigned char chunk[8];
    if (::pread(fd, chunk, 8, at) != 8) return false;
    for (int i = 0; i < 4; ++i) {
      if (chunk[i] < 0x20 || chunk[i] > 0x7E) return false;
    }
    const std::uint32_t size = bigEndian ? Be32(chunk + 4) : Le32(chunk + 4);
    padded = (size & 1u) != 0;
    at += 8 + off_t{size} + (size & 1u);
  }
  return at == end || (padded && at == end + 1);
}

// Encodings that libsndfile reads as headerless audio, so as far as the stream goes.
bool RawReadable(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return true;
    default:
      return false;
  }
}

// Whether bytes are the header again, its lengths aside (mask: 0 over them).
bool SameHeader(const char* bytes, const std::string& header, const std::string& mask) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (((bytes[i] ^ header[i]) & mask[i]) != 0) return false;
  }
  return true;
}

// The header's bytes to compare: all but its lengths.
std::string LengthMask(const Head& head, std::size_t size) {
  std::string mask(size, '\xFF');
  for (const LengthField& f : head.lengths) {
    mask.replace(f.at, static_cast<std::size_t>(f.bytes), static_cast<std::size_t>(f.bytes), '\0');
  }
  return mask;
}

// Reads of the audio after a header: of a file from its data offset on, of a pipe in order.
sf_count_t InLength(void* data) { return static_cast<AudioReader::Io*>(data)->length; }

sf_count_t InSeek(sf_count_t offset, int whence, void* data) {
  auto* io = static_cast<AudioReader::Io*>(data);
  const sf_count_t at = whence == SEEK_SET   ? offset
                        : whence == SEEK_CUR ? io->pos + offset
                                             : io->length + offset;
  if (at < 0 || (io->stream && at != io->pos)) return -1;
  io->pos = at;
  return at;
}

// Up to count bytes of the pipe; 0 at its end (or on an error, kept in lastErrno).
ssize_t ReadPipe(AudioReader::Io* io, char* to, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(io->fd, to, count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) io->lastErrno = errno;
    if (got > 0) return got;
    io->ended = true;
    return 0;
  }
}

sf_count_t InRead(void* buffer, sf_count_t count, void* data) {
  auto* io = static_cast<AudioReader::Io*>(data);
  count = std::max<sf_count_t>(std::min(count, io->length - io->pos), 0);
  char* out = static_cast<char*>(buffer);
  sf_count_t done = 0;
  if (!io->stream) {
    while (done < count) {
      const ssize_t got =
          ::pread(io->fd, out + done, static_cast<std::size_t>(count - done), io->base + io->pos);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) io->lastErrno = errno;
      if (got <= 0) break;
      done += got;
      io->pos += got;
    }
    return done;
  }
  while (done < count) {
    const auto want = static_cast<std::size_t>(count - done);
    const std::size_t hold = io->trailer.size();
    std::size_t ready = io->held.size() - io->heldFrom;
    if (hold == 0 && ready == 0) {
      const ssize_t got = io->ended ? 0 : ReadPipe(io, out + done, want);
      if (got <= 0) break;
      done += got;
      io->pos += got;
      continue;
    }
    if (hold > 0) {
      // A writer may end the stream with its header again: that many bytes are held back
      // until the end shows whether they are audio.
      if (io->heldFrom > 0) {
        io->held.erase(0, io->heldFrom);
        io->heldFrom = 0;
      }
      while (!io->ended && io->held.size() < want + hold) {
        const std::size_t at = io->held.size();
        io->held.resize(want + hold);
        io->held.resize(
            at + static_cast<std::size_t>(ReadPipe(io, io->held.data() + at, want + hold - at)));
      }
      ready = io->held.size();
      if (!io->ended) {
        ready -= hold;
      } else {
        if (ready >= hold &&
            SameHeader(io->held.data() + ready - hold, io->trailer, io->trailerMask)) {
          ready -= hold;
          io->held.resize(ready);
        }
        io->trailer.clear();  // what is left is audio
      }
    }
    const std::size_t n = std::min(want, ready);
    if (n == 0) break;
    std::memcpy(out + done, io->held.data() + io->heldFrom, n);
    io->heldFrom += n;
    done += static_cast<sf_count_t>(n);
    io->pos += static_cast<sf_count_t>(n);
  }
  return done;
}

sf_count_t InTell(void* data) { return static_cast<AudioReader::Io*>(data)->pos; }

}  // namespace

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
  if (ownFd_ >= 0) ::close(ownFd_);
  auto& inputs = OpenInputs();
  const auto it = std::find(inputs.begin(), inputs.end(), identity_);
  if (identity_.second != 0 && it != inputs.end()) inputs.erase(it);
}

void AudioReader::TakeChannelMap(SNDFILE* file) {
  if (info_.channels < 1 || info_.channels > 8) return;
  std::vector<int> map(static_cast<std::size_t>(info_.channels));
  // A map with unnamed channels says nothing: the usual layout of the count holds.
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                 static_cast<int>(map.size() * sizeof(int))) == SF_TRUE &&
      std::find(map.begin(), map.end(), SF_CHANNEL_MAP_INVALID) == map.end() &&
      !MaskOfChannelMap(map.data(), info_.channels, &mask_)) {
    layoutProblem_ =
        "its channel map names speakers that no channel mask holds, or out of the mask's order";
  }
}

// Audio that libsndfile would misread after a header it reads well: of unknown length (a
// placeholder), read to the end of the input; or, through a pipe, of a length libsndfile does
// not count. libsndfile reads the header (given as one of no audio) and then what follows
// the first skip bytes as headerless samples. False when it cannot, with nothing taken from
// the input.
bool AudioReader::OpenAfterHeader(int fd, bool pipe, off_t base, const Head& head,
                                  const std::string& header, std::size_t skip) {
  const std::string empty = EmptyHeader(header, head);
  const int tmp = AnonymousFile();
  if (tmp < 0) return false;
  int failure = 0;
  WriteAll(tmp, empty.data(), empty.size(), &failure);
  SF_INFO info{};
  SNDFILE* parsed = failure == 0 && ::lseek(tmp, 0, SEEK_SET) == 0
                        ? sf_open_fd(tmp, SFM_READ, &info, SF_FALSE)
                        : nullptr;
  if (parsed == nullptr || !RawReadable(info.format)) {
    if (parsed != nullptr) sf_close(parsed);
    ::close(tmp);
    return false;
  }
  info_ = info;
  TakeChannelMap(parsed);
  // Whether the samples are in the other byte order than this processor's.
  const bool swapped = sf_command(parsed, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
  sf_close(parsed);
  ::close(tmp);

  SF_INFO raw{};
  raw.samplerate = info.samplerate;
  raw.channels = info.channels;
  raw.format =
      SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) |
      ((std::endian::native == std::endian::little) != swapped ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG);
  const std::string mask = LengthMask(head, header.size());
  io_ = Io{};
  io_.fd = fd;
  const auto known = static_cast<sf_count_t>(std::min<std::uint64_t>(head.dataBytes, INT64_MAX));
  if (pipe) {
    // The header, peeked before, is taken out of the pipe; the audio follows it.
    std::vector<char> bytes(skip);
    for (std::size_t done = 0; done < skip;) {
      const ssize_t got = ::read(fd, bytes.data() + done, skip - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return true;  // file_ stays null: cannot be read
      done += static_cast<std::size_t>(got);
    }
    io_.stream = true;
    io_.length = head.unknown ? SF_COUNT_MAX : known;
    if (head.restated) {
      io_.trailer = header;
      io_.trailerMask = mask;
    }
  } else {
    struct stat st {};
    io_.base = base + static_cast<sf_count_t>(skip);
    io_.length = ::fstat(fd, &st) == 0 ? std::max<sf_count_t>(st.st_size - io_.base, 0) : 0;
    if (!head.unknown) io_.length = std::min(io_.length, known);
    // The header written again at the end is no audio.
    std::string tail(header.size(), '\0');
    if (head.restated && io_.length >= static_cast<sf_count_t>(tail.size()) &&
        ::pread(fd, tail.data(), tail.size(), io_.base + io_.length - tail.size()) ==
            static_cast<ssize_t>(tail.size()) &&
        SameHeader(tail.data(), header, mask)) {
      io_.length -= static_cast<sf_count_t>(tail.size());
    }
  }
  SF_VIRTUAL_IO callbacks{InLength, InSeek, InRead, nullptr, InTell};
  file_ = sf_open_virtual(&callbacks, SFM_READ, &raw, &io_);
  frames_ = file_ != nullptr && !(pipe && head.unknown) ? raw.frames : -1;
  info_.frames = frames_;
  return true;
}

bool AudioReader::Open(const std::string& path, std::string* error) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      *error = "cannot read " + path + ": " + SystemError(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = "cannot read " + path + ": " + SystemError(EISDIR);
      return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
      *error = "cannot read " + path + ": " + SystemError(errno);
      return false;
    }
    fd = S_ISREG(st.st_mode) ? (ownFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) : -1;
  }
  // The header is looked at first, without taking it from the input.
  Peek peek;
  bool pipe = false;
  bool regular = false;
  off_t base = 0;
  struct stat in {};
  if (fd >= 0 && ::fstat(fd, &in) == 0) {
    if (S_ISREG(in.st_mode)) {
      identity_ = {in.st_dev, in.st_ino};
      OpenInputs().push_back(identity_);
    }
    if (S_ISFIFO(in.st_mode)) {
      pipe = true;
      peek = [fd](std::size_t n, std::string* b) { return PeekPipe(fd, n, b); };
    } else if (S_ISREG(in.st_mode)) {
      regular = true;
      base = std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0);  // standard input may be part read
      peek = [fd, base](std::size_t n, std::string* b) {
        b->assign(n, '\0');
        const ssize_t got = ::pread(fd, b->data(), n, base);
        b->resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        return got >= 0;
      };
    }
  }
  Head head;
  std::string header;
  const bool scanned = peek && ReadHead(peek, &head) && peek(head.dataOffset, &header) &&
                       header.size() == head.dataOffset;
  const std::size_t size = header.size();
  // A regular file that holds the audio and ends after it, by chunks, has a real length.
  if (scanned && head.unknown && head.maybeReal && regular) {
    const auto end = static_cast<off_t>(base + size + head.dataBytes + (head.dataBytes & 1u));
    if (end <= in.st_size && ChunksFill(fd, end, in.st_size, head.bigEndian)) {
      head.unknown = false;
    }
  }
  std::size_t skip = size;
  std::string twice;
  if (scanned && head.restated && peek(2 * size, &twice) && twice.size() == 2 * size &&
      SameHeader(twice.data() + size, header, LengthMask(head, size))) {
    skip = 2 * size;
  }
  const bool ownRead = scanned && (head.unknown || (pipe && head.pipeUncounted)) &&
                       OpenAfterHeader(fd, pipe, base, head, header, skip);
  if (!ownRead) {
    file_ = path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE)
                        : sf_open(path.c_str(), SFM_READ, &info_);
  }
  const std::string name = path == "-" ? "standard input" : path;
  if (file_ == nullptr) {
    *error = "cannot read " + name + " as audio: " + sf_strerror(nullptr);
    return false;
  }
  if (ownRead) return true;
  frames_ = info_.frames >= 0 && info_.frames < SF_COUNT_MAX ? info_.frames : -1;
  TakeChannelMap(file_);
  // A header read here tells the shortfall of a file itself; libsndfile notes it for only
  // some formats.
  if (scanned && regular && !head.unknown) {
    const off_t held = std::max<off_t>(in.st_size - base - static_cast<off_t>(size), 0);
    if (head.dataBytes > static_cast<std::uint64_t>(held)) {
      shortfall_ = ShortfallText(static_cast<long long>(head.dataBytes), held, info_.frames);
    }
  } else {
    shortfall_ = Shortfall(file_, info_);
  }
  return true;
}

std::int64_t AudioReader::Read(float* interleaved, std::int64_t count) {
  return sf_readf_float(file_, interleaved, count);
}

std::string AudioReader::error() const {
  if (io_.lastErrno != 0) return SystemError(io_.lastErrno);
  return sf_error(file_) == SF_ERR_NO_ERROR ? std::string() : sf_strerror(file_);
}

// libsndfile writes the format chunk of a float WAV without its cbSize word (16 bytes, not
// 18). The header is rebuilt in place with the word added and the padding chunk that aligns
// the audio two bytes shorter, so nothing after the header moves:
//
//   before:  RIFF WAVE | fmt 16 | fact 4 | PAD n     | data ...
//   after:   RIFF WAVE | fmt 18 | fact 4 | PAD n - 2 | data ...
//
// A header of any other shape is left as it is (still a valid file). Returns an errno, 0 on
// success.
int AudioWriter::CompleteFloatFormatChunk(int fd) {
  unsigned char head[512];
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  if (got < 0) return 0;  // not readable here: the header stays as written
  const std::size_t n = static_cast<std::size_t>(got);
  if (n < 12 + 24 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 ||
      std::memcmp(head + 12, "fmt ", 4) != 0 || Le32(head + 16) != 16 || head[20] != 3 ||
      head[21] != 0) {
    return 0;
  }
  // The chunks after fmt, up to the padding chunk just before the audio.
  std::size_t pos = 12 + 8 + 16;
  std::size_t pad = 0;
  while (pos + 8 <= n && std::memcmp(head + pos, "data", 4) != 0) {
    const std::uint32_t size = Le32(head + pos + 4);
    if (std::memcmp(head + pos, "PAD ", 4) == 0 || std::memcmp(head + pos, "JUNK", 4) == 0) {
      pad = pos;
    }
    pos += 8 + size + (size & 1u);
  }
  if (pos + 8 > n || pad == 0 || Le32(head + pad + 4) < 2 ||
      pad + 8 + Le32(head + pad + 4) != pos) {
    return 0;
  }
  unsigned char out[512];
  std::memcpy(out, head, 36);
  PutLe32(out + 16, 18);
  out[36] = 0;  // cbSize
  out[37] = 0;
  std::memcpy(out + 38, head + 36, pad - 36);  // fact and whatever precedes the padding
  const std::size_t newPad = pad + 2;
  std::memcpy(out + newPad, head + pad, 4);
  PutLe32(out + newPad + 4, Le32(head + pad + 4) - 2);
  std::memset(out + newPad + 8, 0, pos - (newPad + 8));
  const ssize_t put = ::pwrite(fd, out, pos, 0);
  if (put < 0) return errno;
  return static_cast<std::size_t>(put) == pos ? 0 : EIO;
}

bool AudioWriter::FormatForName(const std::string& path, int* format, std::string* error) {
  const std::string ext = path == "-" ? "" : Extension(path);
  if (ext.empty() || ext == "wav" || ext == "wave") {
    *format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    return true;
  }
  int major = 0;
  if (ext == "ogg") major = SF_FORMAT_OGG;
  if (ext == "aif" || ext == "aifc") major = SF_FORMAT_AIFF;
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count && major == 0; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    if (info.extension != nullptr && ext == info.extension) major = info.format;
  }
  if (major == 0) {
    *error = "cannot tell an audio format from the extension ." + ext + " of " + path +
             " (wav, flac, oga, aiff, au, w64, caf, ... as libsndfile knows them)";
    return false;
  }
  // The first encoding the container takes, float first; Vorbis for Ogg.
  SF_INFO check{};
  check.channels = 2;
  check.samplerate = 48000;
  for (int subtype :
       {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_PCM_S8}) {
    check.format = major | subtype;
    if (sf_format_check(&check)) {
      *format = check.format;
      return true;
    }
  }
  *error = "libsndfile writes no encoding of the ." + ext + " format of " + path;
  return false;
}

AudioWriter::~AudioWriter() { Abandon(); }

void AudioWriter::Abandon() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  if (io_.fd >= 0 && io_.fd != destination_) ::close(io_.fd);
  if (destination_ >= 0 && destination_ != STDOUT_FILENO) ::close(destination_);
  io_.fd = -1;
  destination_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::string AudioWriter::Failure(const std::string& what) const {
  const std::string name = path_ == "-" ? "standard output" : path_;
  return "cannot write " + name + ": " + what;
}

// Without a system error the encoder refused the stream (Vorbis above 192000 Hz, say).
std::string AudioWriter::Refused(const char* why) const {
  return "its format does not take " + shape_ + " (libsndfile: " + why + ")";
}

bool AudioWriter::Open(const std::string& path, int sampleRate, int channels, std::uint32_t mask,
                       std::int64_t frames, std::string* error) {
  path_ = path;
  shape_ = std::to_string(channels) + " channels at " + std::to_string(sampleRate) + " Hz";
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  if (!FormatForName(path, &info.format, error)) return false;
  // A float WAVE_FORMAT_EXTENSIBLE header makes some readers warn; the plain float header
  // says as much when the channels are in the usual order of their count, so that form is
  // written then (its format chunk completed on Commit).
  completeFormatChunk_ = false;
  if (info.format == (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT) &&
      (mask == 0 || mask == DefaultChannelMask(channels))) {
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    completeFormatChunk_ = true;
  }
  if (!sf_format_check(&info)) {
    *error = Failure("the format of its extension does not take " + shape_);
    return false;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  maxBytes_ = INT64_MAX;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF) {
    maxBytes_ = 0xFFFFFFFFll - 65536;  // room for the header's chunks
  }
  frameBytes_ = channels * 4;  // float; no encoding the writer picks is wider
  // A length known from the start is checked before anything is touched.
  if (frames > 0 && !Holds(frames, error)) return false;

  mode_t mode = 0666;
  const mode_t mask0 = ::umask(0);
  ::umask(mask0);
  mode &= ~mask0;
  struct stat st {};
  if (path == "-") {
    kind_ = Target::kSpool;
    destination_ = STDOUT_FILENO;
  } else if (NamesStandardOutput(path)) {
    // As "-": through the descriptor the caller gave, appending where it appends; opening
    // the name anew would truncate the file behind it.
    kind_ = Target::kSpool;
    destination_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (destination_ < 0) {
      *error = Failure(SystemError(errno));
      return false;
    }
  } else if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *error = Failure(SystemError(errno));
      return false;
    }
    kind_ = Target::kReplace;
    target_ = path;
  } else if (S_ISDIR(st.st_mode)) {
    *error = Failure(SystemError(EISDIR));
    return false;
  } else if (S_ISREG(st.st_mode)) {
    kind_ = Target::kReplace;
    target_ = path;
    mode = st.st_mode & 07777;
  } else {
    // A link to a regular file is replaced where it points, and stays a link; one that goes
    // through /proc (/dev/stdout and the like) names an open file and is written through.
    char resolved[PATH_MAX];
    struct stat to {};
    if (S_ISLNK(st.st_mode) && !LinksIntoProc(path) &&
        ::realpath(path.c_str(), resolved) != nullptr && ::stat(resolved, &to) == 0 &&
        S_ISREG(to.st_mode)) {
      kind_ = Target::kReplace;
      target_ = resolved;
      mode = to.st_mode & 07777;
    } else {
      destination_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (destination_ < 0) {
        *error = Failure(SystemError(errno));
        return false;
      }
      kind_ = ::lseek(destination_, 0, SEEK_CUR) >= 0 ? Target::kDirect : Target::kSpool;
    }
  }

  // Replacing is a rename, which the target's own permissions do not stop: ask them first,
  // as writing into the file would.
  if (kind_ == Target::kReplace && ::access(target_.c_str(), F_OK) == 0 &&
      ::access(target_.c_str(), W_OK) != 0) {
    *error = Failure(SystemError(errno));
    return false;
  }
  if (kind_ == Target::kReplace) {
    temp_ = target_ + ".partial-XXXXXX";
    io_.fd = ::mkstemp(temp_.data());
    if (io_.fd < 0) {
      const int e = errno;
      temp_.clear();
      // A file the user may write in a folder the user may not: written in place, from the
      // first byte libsndfile writes (an error after that leaves it incomplete).
      if ((e == EACCES || e == EPERM) && ::access(target_.c_str(), W_OK) == 0) {
        destination_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
        if (destination_ < 0) destination_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      }
      if (destination_ < 0) {
        *error = Failure(SystemError(e));
        return false;
      }
      // Rewritten in place, the input would be read as it is overwritten.
      if (IsOpenInput(destination_)) {
        ::close(destination_);
        destination_ = -1;
        *error = Failure("it is the input, and its folder takes no file to replace it with (" +
                         SystemError(e) + ")");
        return false;
      }
      kind_ = Target::kInPlace;
      io_.fd = destination_;
      io_.truncateFirst = true;
    } else {
      ::fchmod(io_.fd, mode);
    }
  } else if (kind_ == Target::kDirect) {
    io_.fd = destination_;
  } else {
    io_.fd = AnonymousFile();
    if (io_.fd < 0) {
      *error = Failure("no temporary file: " + SystemError(errno));
      return false;
    }
  }

  // A write-only handle: libsndfile asks no read callback of it.
  SF_VIRTUAL_IO callbacks{IoLength, IoSeek, nullptr, IoWrite, IoTell};
  file_ = sf_open_virtual(&callbacks, SFM_WRITE, &info, &io_);
  if (file_ == nullptr) {
    // Without a system error the encoder refused the stream (Vorbis above 192000 Hz, say).
    *error =
        Failure(io_.lastErrno != 0 ? SystemError(io_.lastErrno) : Refused(sf_strerror(nullptr)));
    Abandon();
    return false;
  }
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk carries the time of writing: without it one input gives one file.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const std::vector<int> map = ChannelMapOfMask(mask);
  if (static_cast<int>(map.size()) == channels) {
    sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(map.data()),
               static_cast<int>(map.size() * sizeof(int)));
  }
  return true;
}

bool AudioWriter::Holds(std::int64_t frames, std::string* error) const {
  if (frames <= maxBytes_ / frameBytes_) return true;
  *error = Failure(
      "a file of this format holds at most 4 GiB of audio; name the output .w64, "
      ".rf64 or .caf for more");
  return false;
}

bool AudioWriter::Write(const float* interleaved, std::int64_t frames, std::string* error) {
  // libsndfile goes on past the 32-bit sizes of a RIFF or AIFF header and leaves a file that
  // reads back short.
  written_ += frames;
  if (!Holds(written_, error)) {
    Abandon();
    return false;
  }
  if (sf_writef_float(file_, interleaved, frames) == frames) return true;
  *error = Failure(io_.lastErrno != 0 ? SystemError(io_.lastErrno) : Refused(sf_strerror(file_)));
  Abandon();
  return false;
}

bool AudioWriter::Commit(std::string* error) {
  const int closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0 || io_.lastErrno != 0) {
    *error = Failure(io_.lastErrno != 0 ? SystemError(io_.lastErrno) : sf_error_number(closed));
    Abandon();
    return false;
  }
  int failure = 0;
  if (!TruncateFirst(&io_)) failure = io_.lastErrno;
  // Straight through to a device, the descriptor is write-only: its header stays as written.
  if (completeFormatChunk_ && kind_ != Target::kDirect) failure = CompleteFloatFormatChunk(io_.fd);
  if (kind_ == Target::kSpool) {
    // The whole file, copied to where it goes.
    std::vector<char> buffer(1 << 16);
    if (::lseek(io_.fd, 0, SEEK_SET) < 0) failure = errno;
    while (failure == 0) {
      const ssize_t got = ::read(io_.fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failure = errno;
      if (got <= 0) break;
      WriteAll(destination_, buffer.data(), static_cast<std::size_t>(got), &failure);
    }
    ::close(io_.fd);
    io_.fd = -1;
  }
  if (kind_ == Target::kReplace && failure == 0 && ::fsync(io_.fd) != 0) failure = errno;
  if (kind_ != Target::kReplace) {
    if (::close(destination_) != 0 && failure == 0) failure = errno;
    destination_ = -1;
    io_.fd = -1;
  } else {
    if (::close(io_.fd) != 0 && failure == 0) failure = errno;
    io_.fd = -1;
    if (failure == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) failure = errno;
    if (failure == 0) temp_.clear();
  }
  if (failure != 0) {
    *error = Failure(SystemError(failure));
    Abandon();
    return false;
  }
  return true;
}

}  // namespace qx::tools
