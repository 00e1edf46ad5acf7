#include "tools/param_block_file.h"

#include <bit>
#include <cerrno>
#include <cmath>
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
  const char* s = token.c_str();
  char* end = nullptr;
  errno = 0;
  const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
  if (hex) {
    const unsigned long long v = std::strtoull(s + 2, &end, 16);
    if (errno != 0 || *end != '\0' || end == s + 2 || v > 0xFFFFFFFFull || token[2] == '-' ||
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
    if (end == body.c_str() || *end != '\0') return false;
    *word = std::bit_cast<std::uint32_t>(v);
    return true;
  }
  const long long v = std::strtoll(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < INT32_MIN || v > 0xFFFFFFFFll) return false;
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
        return FailAt(error, line, "'" + token + "' is not a 32-bit word");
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

}  // namespace qx::tools
