#include "tools/param_block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/wide_string.h"

namespace qx::tools {
namespace {

bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

bool FailAt(std::string* error, int line, const std::string& message) {
  return Fail(error, "line " + std::to_string(line) + ": " + message);
}

// A token as it can be shown on one line: control and non-ASCII bytes as \xNN (a binary
// file read as text holds NULs and newlines).
std::string Shown(const std::string& token) {
  std::string out;
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// Words are separated by blanks and commas.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// Largest path area an impulse-response record may carry (length word included).
constexpr std::size_t kMaxPathAreaBytes = 255;

bool AppendPath(const std::string& raw, const std::string& baseDir,
                std::vector<std::uint32_t>* words, std::string* error, int line) {
  std::filesystem::path path(raw);
  if (path.is_relative() && !baseDir.empty()) path = std::filesystem::path(baseDir) / path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  std::u16string wide;
  if (ec || !Utf8ToUtf16(absolute.string(), &wide)) {
    return FailAt(error, line, "path is not valid UTF-8");
  }
  wide.push_back(u'\0');
  std::size_t bytes = wide.size() * 2;
  bytes = (bytes + 3) / 4 * 4;
  if (bytes + 4 > kMaxPathAreaBytes) {
    return FailAt(error, line,
                  "path " + absolute.string() + " is too long for a parameter block (at most " +
                      std::to_string((kMaxPathAreaBytes - 4) / 2 - 1) + " UTF-16 units)");
  }
  wide.resize(bytes / 2, u'\0');
  words->push_back(static_cast<std::uint32_t>(bytes));
  for (std::size_t i = 0; i < wide.size(); i += 2) {
    words->push_back(std::uint32_t{wide[i]} | (std::uint32_t{wide[i + 1]} << 16));
  }
  return true;
}

bool ParseNumber(const std::string& token, std::uint32_t* word) {
  // The whole token must be the number: a zero byte inside it (a binary file read as text) ends
  // the C string early, so the ends are compared, not the byte at the end.
  const char* s = token.c_str();
  const char* const tokenEnd = s + token.size();
  char* end = nullptr;
  errno = 0;
  const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  if (hex) {
    const unsigned long long v = std::strtoull(s + 2, &end, 16);
    if (errno != 0 || end != tokenEnd || end == s + 2 || v > 0xFFFFFFFFull || token[2] == '-' ||
        token[2] == '+')
      return false;
    *word = static_cast<std::uint32_t>(v);
    return true;
  }
  const bool isFloat = token.find_first_of(".eE") != std::string::npos || token == "inf" ||
                       token == "-inf" || token == "nan";
  if (isFloat) {
    std::string body = token;
    if (!body.empty() && (body.back() == 'f' || body.back() == 'F')) body.pop_back();
    const float v = std::strtof(body.c_str(), &end);
    if (errno == ERANGE && std::isinf(v)) return false;
    if (end == body.c_str() || end != body.c_str() + body.size()) return false;
    *word = std::bit_cast<std::uint32_t>(v);
    return true;
  }
  const long long v = std::strtoll(s, &end, 10);
  if (errno != 0 || end == s || end != tokenEnd || v < INT32_MIN || v > 0xFFFFFFFFll) return false;
  *word = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

bool ParseParameterBlockText(const std::string& text, const std::string& baseDir,
                             std::vector<std::uint32_t>* words, std::string* error) {
  std::vector<std::uint32_t> result;
  std::istringstream lines(text);
  std::string lineText;
  int line = 0;
  while (std::getline(lines, lineText)) {
    ++line;
    std::size_t i = 0;
    while (i < lineText.size()) {
      const char c = lineText[i];
      if (c == '#') break;
      if (IsSeparator(c)) {
        ++i;
        continue;
      }
      if (c == '"') {
        const std::size_t close = lineText.find('"', i + 1);
        if (close == std::string::npos) return FailAt(error, line, "unterminated path");
        if (!AppendPath(lineText.substr(i + 1, close - i - 1), baseDir, &result, error, line))
          return false;
        i = close + 1;
        continue;
      }
      std::size_t end = i;
      while (end < lineText.size() && !IsSeparator(lineText[end]) && lineText[end] != '#') ++end;
      const std::string token = lineText.substr(i, end - i);
      std::uint32_t word = 0;
      if (!ParseNumber(token, &word)) {
        std::string message = "'";  // built in steps: GCC 12 warns wrongly on "'" + temporary
        message += Shown(token);
        message += "' is not a 32-bit word";
        return FailAt(error, line, message);
      }
      result.push_back(word);
      i = end;
    }
  }
  if (result.empty()) return Fail(error, "no words in the block");
  *words = std::move(result);
  return true;
}

bool ReadParameterBlockFile(const std::string& path, BlockFileForm form,
                            std::vector<std::uint32_t>* words, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return Fail(error, "cannot open parameter block " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return Fail(error, "parameter block " + path + " is a directory");
  std::ifstream file(path, std::ios::binary);
  if (!file) return Fail(error, "cannot open parameter block " + path);
  std::ostringstream content;
  content << file.rdbuf();
  const std::string bytes = content.str();
  if (file.bad()) return Fail(error, "cannot read parameter block " + path);
  if (form == BlockFileForm::kDetect) {
    form = bytes.find('\0') != std::string::npos ? BlockFileForm::kBinary : BlockFileForm::kText;
  }
  if (form == BlockFileForm::kText) {
    const std::string baseDir = std::filesystem::path(path).parent_path().string();
    if (!ParseParameterBlockText(bytes, baseDir, words, error)) {
      *error = path + ": " + *error;
      return false;
    }
    return true;
  }
  if (bytes.empty() || bytes.size() % 4 != 0) {
    return Fail(error, path + ": a binary block is a whole number of 32-bit words");
  }
  words->resize(bytes.size() / 4);
  for (std::size_t i = 0; i < words->size(); ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * i);
    (*words)[i] = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                  (std::uint32_t{b[3]} << 24);
  }
  return true;
}

namespace {

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The path of a FIR record: UTF-16 from words[0] on, ending in a zero unit within its byteLength
// bytes and within the wordCount words its record spans.
bool FirPath(const std::uint32_t* words, std::size_t wordCount, std::uint32_t byteLength,
             std::string* path) {
  std::u16string wide;
  const std::size_t units = std::min<std::size_t>(byteLength / 2, 2 * wordCount);
  for (std::size_t unit = 0; unit < units; ++unit) {
    const char16_t c = static_cast<char16_t>(words[unit / 2] >> (16 * (unit % 2)));
    if (c == u'\0') return Utf16ToUtf8(wide, path);
    wide.push_back(c);
  }
  return false;
}

// An impulse-response file the engine can open: a readable regular file.
bool CheckReadable(const std::string& path, std::string* reason) {
  // Non-blocking, so a FIFO named as a response is refused instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) *reason = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
  return regular;
}

}  // namespace

bool CheckParameterBlock(const std::vector<std::uint32_t>& words, BlockSummary* summary,
                         std::string* error) {
  constexpr std::uint32_t kFirModule = 20;
  constexpr std::uint32_t kConfigModule = 0;
  constexpr std::uint32_t kVariableLength = 0x80000000u;
  constexpr std::uint32_t kMaxPathBytes = kMaxPathAreaBytes - 4;
  BlockSummary result;
  const std::size_t n = words.size();
  if (n == 0) return Fail(error, "the block is empty");
  if ((words[0] & 0xFF) != 0x0A || ((words[0] >> 8) & 0xFF) > 3) {
    return Fail(error, "header " + Hex(words[0]) +
                           " is not a parameter block header (low byte 0x0A, mode 0 to 3)");
  }
  std::size_t remembered = 0;  // byte length of the last FIR path, plus its length word
  for (std::size_t i = 1; i < n;) {
    const std::string where = "record at word " + std::to_string(i);
    if (i + 3 > n) {
      return Fail(error, where + " is cut short: " + std::to_string(n - i) +
                             " words where a record header needs 3");
    }
    const std::uint32_t id = words[i] & 0xFFFF;
    const std::uint32_t flags = words[i + 1];
    const std::uint32_t flags2 = words[i + 2];
    const bool variable = (flags2 & kVariableLength) != 0;
    // The words the setters read are counted apart from the words the record spans (a bit-31
    // record spans the remembered length, whatever its flags): the engines stop at a record whose
    // value words run past the block, and nothing here reads them unless they lie inside it.
    const std::size_t values = static_cast<std::size_t>(std::popcount(flags)) +
                               static_cast<std::size_t>(std::popcount(flags2 & ~kVariableLength));
    if (i + 3 + values > n) {
      return Fail(error, where + " (module " + std::to_string(id) +
                             ") is cut short: its value words (" + std::to_string(values) +
                             ") run past the block");
    }
    if (variable && id == kFirModule) {
      if (i + 4 > n) return Fail(error, where + " (FIR) is cut short: no path length");
      const std::uint32_t bytes = words[i + 3];
      if (bytes > kMaxPathBytes) {
        return Fail(error, where + " (FIR) carries a path of " + std::to_string(bytes) +
                               " bytes; the engine reads at most " + std::to_string(kMaxPathBytes));
      }
      if (bytes % 2 != 0) {
        return Fail(error, where + " (FIR) carries a path of " + std::to_string(bytes) +
                               " bytes, not whole UTF-16 units; the engine would load no file");
      }
      remembered = bytes + 4;
    }
    const std::size_t length =
        variable ? 3 + remembered / 4
                 : 3 + static_cast<std::size_t>(std::popcount(flags) + std::popcount(flags2));
    if (i + length > n) {
      return Fail(error, where + " (module " + std::to_string(id) + ") is cut short: it needs " +
                             std::to_string(length) + " words, the block holds " +
                             std::to_string(n - i));
    }
    if (id == kConfigModule && (flags & 1) != 0) {
      const auto code = static_cast<std::int32_t>(words[i + 3]);
      result.speakerConfig = code >= 2 && code <= 13 ? code : 2;
    }
    if (variable && id == kFirModule) {
      // The record spans its length word and bytes / 4 path words: with a length that is not a
      // multiple of 4 its last path unit would be the next record's id word.
      std::string path;
      if (!FirPath(words.data() + i + 4, length - 4, words[i + 3], &path)) {
        return Fail(error, where + " (FIR) holds no path ending in a zero within its record");
      }
      std::string reason;
      if (!CheckReadable(path, &reason)) {
        return Fail(error, "impulse-response file " + path + " (" + where + "): " + reason);
      }
      result.impulseResponses.push_back(path);
    }
    i += length;
  }
  *summary = std::move(result);
  return true;
}

}  // namespace qx::tools
