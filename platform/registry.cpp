/*
 * Keeps keys as folders and values as files, working relative to open folder descriptors once the
 * root is open. Key paths go through SplitPath and FileName, which turn UTF-16 names into checked
 * UTF-8 file names, and WalkPath then opens them one folder at a time. ReadValue and WriteValue
 * share one file layout for both value types. Sub-keys and values are told apart by file type
 * alone, so within a key they share one set of names. In memory, the state shared between keys is
 * the delete-failure switch and the temporary-name counter.
 */
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/read_fully.h"
#include "platform/wide_string.h"

namespace qx {
namespace {

std::atomic<bool> gDeleteFailure{false};
// Keeps temporary names apart between threads of this process; the process id in the name does so
// between processes.
std::atomic<std::uint32_t> gTempCounter{0};

// Counts UTF-16 units, not bytes. A name within this limit can still be too long for the file
// system: 255 euro signs take 765 bytes in UTF-8. That comes back as ENAMETOOLONG and so as
// kBadName.
constexpr std::size_t kMaxNameUnits = 255;
constexpr std::size_t kMaxValueBytes = 1 << 20;
constexpr char kTempPrefix[] = ".~qx-tmp.";

// One key or value name as a file name; empty on a name the store does not take.
std::string FileName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxNameUnits) return {};
  std::string utf8;
  if (!Utf16ToUtf8(name, &utf8)) return {};
  // The temporary prefix is refused because ListEntries hides such names and WriteValue creates
  // its own files under them.
  if (utf8 == "." || utf8 == ".." || utf8.rfind(kTempPrefix, 0) == 0) return {};
  if (utf8.find('/') != std::string::npos || utf8.find('\0') != std::string::npos) return {};
  return utf8;
}

// Splits a key path at backslashes; false when any part is not a valid name.
bool SplitPath(std::u16string_view path, std::vector<std::string>* parts) {
  parts->clear();
  // No parts is a valid result: WalkPath then returns a duplicate of its start, so opening an
  // empty path gives a second handle on the same key.
  if (path.empty()) return true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(u'\\', start);
    const std::u16string_view part = path.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    std::string name = FileName(part);
    // A backslash at either end, or two in a row, yields an empty part and refuses the whole path.
    if (name.empty()) return false;
    parts->push_back(std::move(name));
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

RegStatus FromErrno(int error) {
  switch (error) {
    // ENOTDIR arises where a path runs into a value's file; no key is there, so it counts as
    // missing.
    case ENOENT:
    case ENOTDIR:
      return RegStatus::kNotFound;
    // Removing a folder that still has entries may report either of these two codes.
    case ENOTEMPTY:
    case EEXIST:
      return RegStatus::kNotEmpty;
    case ELOOP:
    case ENAMETOOLONG:
      return RegStatus::kBadName;
    default:
      return RegStatus::kFailed;
  }
}

// O_NOFOLLOW guards only the last component of a path, so callers must pass a single name, as
// WalkPath and DeleteKey do.
int OpenDirectoryAt(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// On success the caller owns the descriptor in *out; on failure *out is untouched. Folders created
// before a later step fails stay in place.
RegStatus WalkPath(int start, std::u16string_view path, bool create, int* out) {
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return RegStatus::kBadName;
  // Works on a duplicate, since the loop closes fd at each step and start belongs to the caller.
  int fd = ::fcntl(start, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return RegStatus::kFailed;
  for (const std::string& part : parts) {
    int next = OpenDirectoryAt(fd, part.c_str());
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST means that someone else created the folder after the first open failed; the second
      // open then picks it up.
      if (::mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
        const int error = errno;
        ::close(fd);
        return FromErrno(error);
      }
      next = OpenDirectoryAt(fd, part.c_str());
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (next < 0) return FromErrno(error);
    fd = next;
  }
  *out = fd;
  return RegStatus::kOk;
}

// Values keep their type word and DWORD data little-endian.
std::uint32_t LoadLe32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// The cast keeps the low eight bits of each shift, so type 4 is stored as 04 00 00 00.
void StoreLe32(std::uint32_t v, unsigned char* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Value file: little-endian 32-bit type, then the data.
RegStatus ReadValue(int dir, std::u16string_view name, RegType type, std::size_t maxBytes,
                    std::vector<unsigned char>* data) {
  const std::string file = FileName(name);
  if (file.empty()) return RegStatus::kBadName;
  // O_NONBLOCK keeps a FIFO without a writer from holding up the open; the file type check below
  // then turns it away.
  const int fd = ::openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // A symbolic link gives ELOOP. Here it counts as no value, where FromErrno would call the name
  // bad.
  if (fd < 0) return errno == ELOOP ? RegStatus::kNotFound : FromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return RegStatus::kNotFound;
  }
  // A value needs at least its type word. The upper bound limits the buffer allocated below to
  // 1048576 data bytes plus 4.
  if (st.st_size < 4 || static_cast<std::uint64_t>(st.st_size) > kMaxValueBytes + 4) {
    ::close(fd);
    return RegStatus::kWrongType;
  }
  std::vector<unsigned char> raw(static_cast<std::size_t>(st.st_size));
  const std::size_t done = ReadFully(fd, raw.data(), raw.size());
  ::close(fd);
  if (done != raw.size()) return RegStatus::kFailed;
  if (LoadLe32(raw.data()) != static_cast<std::uint32_t>(type)) return RegStatus::kWrongType;
  // Checked after the type, so kMoreData also tells the caller that the type matched. With
  // GetDword's limit of 4, a 12-byte file holds 8 data bytes and ends here, while a 6-byte file
  // passes and is refused by GetDword's own size check.
  if (raw.size() - 4 > maxBytes) return RegStatus::kMoreData;
  data->assign(raw.begin() + 4, raw.end());
  return RegStatus::kOk;
}

// Writes through a temporary file and a rename, so that readers see the old or the new value.
RegStatus WriteValue(int dir, std::u16string_view name, RegType type, const void* data,
                     std::size_t size) {
  const std::string file = FileName(name);
  if (file.empty()) return RegStatus::kBadName;
  // The temporary file lies in the target's folder because a rename cannot cross file systems.
  const std::string temp = std::string(kTempPrefix) + std::to_string(::getpid()) + "." +
                           std::to_string(gTempCounter.fetch_add(1));
  const int fd =
      ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return FromErrno(errno);
  std::vector<unsigned char> raw(4 + size);
  StoreLe32(static_cast<std::uint32_t>(type), raw.data());
  // memcpy must not be given a null pointer, even for zero bytes.
  if (size != 0) std::memcpy(raw.data() + 4, data, size);
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < raw.size()) {
    const ssize_t n = ::write(fd, raw.data() + done, raw.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // close comes first in the expression so that it runs even after a failed write; it can also
  // report a write error of its own.
  ok = (::close(fd) == 0) && ok;
  // A sub-key of the same name keeps its place: the rename onto a folder fails.
  if (!ok || ::renameat(dir, temp.c_str(), dir, file.c_str()) != 0) {
    // This errno counts only when the rename was what failed; after a failed write or close the
    // result is plain kFailed.
    const int error = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    return ok ? FromErrno(error) : RegStatus::kFailed;
  }
  return RegStatus::kOk;
}

bool ListEntries(int dir, bool directories, std::vector<std::string>* names) {
  // closedir will close the descriptor given to fdopendir, so dir cannot be passed. Opening "."
  // also gives a separate read position, which a duplicate would share with dir.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    ::close(fd);
    return false;
  }
  while (dirent* entry = ::readdir(stream)) {
    const char* n = entry->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    if (std::strncmp(n, kTempPrefix, sizeof kTempPrefix - 1) == 0) continue;
    // The entry's own type, where the file system gives it, spares a stat per entry.
    bool isDirectory = entry->d_type == DT_DIR;
    bool isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      // An entry that cannot be examined, for instance because it has just been removed, is
      // skipped.
      if (::fstatat(dir, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      isDirectory = S_ISDIR(st.st_mode);
      isFile = S_ISREG(st.st_mode);
    }
    // Links, sockets and other special entries match neither kind and appear in neither listing.
    if (directories ? isDirectory : isFile) names->emplace_back(n);
  }
  ::closedir(stream);
  return true;
}

}  // namespace

RegistryKey::~RegistryKey() { Close(); }

// The source is set to -1 so that its destructor does not close the descriptor that moved here.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Without this test, a self-move would close the key's own descriptor.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void RegistryKey::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a repeated Close do nothing; the old number may by then belong to another open file.
  fd_ = -1;
}

RegStatus RegistryKey::OpenLocalMachine(RegistryKey* out) {
  // A privileged host (set-user-ID and the like) does not let its caller's environment move
  // the store: the variable is ignored there.
  const char* root = ::secure_getenv(kRegistryRootVariable);
  // An empty variable counts as unset.
  if (root == nullptr || *root == '\0') root = kDefaultRegistryRoot;
  const int fd = ::open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  *out = RegistryKey(fd);
  return RegStatus::kOk;
}

RegStatus RegistryKey::Open(std::u16string_view path, RegistryKey* out) const {
  return OpenPath(path, false, out);
}

RegStatus RegistryKey::Create(std::u16string_view path, RegistryKey* out) const {
  return OpenPath(path, true, out);
}

RegStatus RegistryKey::OpenPath(std::u16string_view path, bool create, RegistryKey* out) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  int fd = -1;
  const RegStatus status = WalkPath(fd_, path, create, &fd);
  // out changes only on success, after the walk is done, so it may even be the key the path
  // started from.
  if (status == RegStatus::kOk) *out = RegistryKey(fd);
  return status;
}

RegStatus RegistryKey::GetDword(std::u16string_view name, std::uint32_t* out) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  std::vector<unsigned char> data;
  const RegStatus status = ReadValue(fd_, name, RegType::kDword, 4, &data);
  if (status != RegStatus::kOk) return status;
  if (data.size() != 4) return RegStatus::kWrongType;
  *out = LoadLe32(data.data());
  return RegStatus::kOk;
}

RegStatus RegistryKey::GetString(std::u16string_view name, std::size_t maxBytes,
                                 std::u16string* out) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  std::vector<unsigned char> data;
  const RegStatus status = ReadValue(fd_, name, RegType::kString, maxBytes, &data);
  if (status != RegStatus::kOk) return status;
  // Half a UTF-16 unit cannot be text.
  if (data.size() % 2 != 0) return RegStatus::kWrongType;
  std::u16string text(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Low byte first, whatever the machine's byte order: 41 00 becomes 'A'.
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  // The text ends at its first zero; a value stored without one ends at its size.
  const std::size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) text.resize(zero);
  *out = std::move(text);
  return RegStatus::kOk;
}

RegStatus RegistryKey::SetDword(std::u16string_view name, std::uint32_t value) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  unsigned char raw[4];
  StoreLe32(value, raw);
  return WriteValue(fd_, name, RegType::kDword, raw, 4);
}

RegStatus RegistryKey::SetString(std::u16string_view name, std::u16string_view text) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  // The extra unit stays zero and ends the text: "AB" is stored as 41 00 42 00 00 00, and all six
  // bytes count against GetString's maxBytes.
  std::vector<unsigned char> raw((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    raw[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    raw[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  return WriteValue(fd_, name, RegType::kString, raw.data(), raw.size());
}

RegStatus RegistryKey::DeleteValue(std::u16string_view name) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  if (gDeleteFailure.load()) return RegStatus::kFailed;
  const std::string file = FileName(name);
  if (file.empty()) return RegStatus::kBadName;
  struct stat st {};
  if (::fstatat(fd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FromErrno(errno);
  // A sub-key of this name is not a value, so it is left alone and reported as missing.
  if (!S_ISREG(st.st_mode)) return RegStatus::kNotFound;
  if (::unlinkat(fd_, file.c_str(), 0) != 0) return FromErrno(errno);
  return RegStatus::kOk;
}

RegStatus RegistryKey::EnumKey(std::uint32_t index, std::u16string* name) const {
  std::vector<std::u16string> names;
  const RegStatus status = EnumKeys(&names);
  if (status != RegStatus::kOk) return status;
  // The index refers to a fresh listing, so deleting sub-key 0 makes the former number 1 the new
  // 0.
  if (index >= names.size()) return RegStatus::kNotFound;
  *name = std::move(names[index]);
  return RegStatus::kOk;
}

RegStatus RegistryKey::EnumKeys(std::vector<std::u16string>* names) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  std::vector<std::string> files;
  if (!ListEntries(fd_, true, &files)) return RegStatus::kFailed;
  // Compares UTF-8 bytes, which is code point order and case-sensitive: "B" comes before "a".
  std::sort(files.begin(), files.end());
  std::vector<std::u16string> result;
  result.reserve(files.size());
  for (const std::string& file : files) {
    std::u16string wide;
    // A folder whose name is no valid key name is not a key of this store.
    if (!Utf8ToUtf16(file, &wide)) continue;
    result.push_back(std::move(wide));
  }
  *names = std::move(result);
  return RegStatus::kOk;
}

RegStatus RegistryKey::DeleteKey(std::u16string_view name) const {
  if (fd_ < 0) return RegStatus::kNotFound;
  if (gDeleteFailure.load()) return RegStatus::kFailed;
  const std::string file = FileName(name);
  if (file.empty()) return RegStatus::kBadName;
  const int dir = OpenDirectoryAt(fd_, file.c_str());
  if (dir < 0) return FromErrno(errno);
  std::vector<std::string> subKeys;
  std::vector<std::string> values;
  const bool listed = ListEntries(dir, true, &subKeys) && ListEntries(dir, false, &values);
  if (!listed) {
    ::close(dir);
    return RegStatus::kFailed;
  }
  // Decided before anything is removed, so a key refused here keeps its values.
  if (!subKeys.empty()) {
    ::close(dir);
    return RegStatus::kNotEmpty;
  }
  // Results are not checked one by one: a value that stays behind makes the folder removal below
  // fail.
  for (const std::string& value : values) ::unlinkat(dir, value.c_str(), 0);
  ::close(dir);
  if (::unlinkat(fd_, file.c_str(), AT_REMOVEDIR) != 0) return FromErrno(errno);
  return RegStatus::kOk;
}

void RegistryKey::SetDeleteFailure(bool fail) { gDeleteFailure.store(fail); }

}  // namespace qx
