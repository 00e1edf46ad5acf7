// Temporary files for the engine tests, removed when the object goes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace qx::test {

// Owns its directory, so a path returned by Write is good only while the object lives.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six trailing X characters in place to make a unique name, so it needs
    // a writable string that ends with them.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qx_engine_XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const auto p = path_ / name;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f != nullptr) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return p;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::u16string ToU16(const std::filesystem::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());  // test paths are ASCII
}

}  // namespace qx::test
