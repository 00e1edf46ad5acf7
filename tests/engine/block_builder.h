// Builds parameter blocks for the engine tests: a header, then records whose value words are
// given by item bit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

// One value word of a record: item bit (32 and above go to flags2) and the word.
struct Item {
  int bit;
  std::uint32_t word;
};
inline Item F(int bit, float value) { return {bit, std::bit_cast<std::uint32_t>(value)}; }
inline Item I(int bit, std::uint32_t value) { return {bit, value}; }

class BlockBuilder {
 public:
  explicit BlockBuilder(std::uint32_t mode = 0) { words_.push_back(0x0A | (mode << 8)); }

  // A record; request 0 switches the module off, 1 on, 2 leaves its enable word.
  BlockBuilder& Add(std::uint32_t id, std::uint32_t request, std::initializer_list<Item> items) {
    std::vector<Item> sorted(items);
    std::sort(sorted.begin(), sorted.end(), [](Item a, Item b) { return a.bit < b.bit; });
    std::uint32_t flags = 0, flags2 = 0;
    for (const Item& it : sorted) {
      if (it.bit < 32) flags |= 1u << it.bit;
      else flags2 |= 1u << (it.bit - 32);
    }
    words_.push_back(id | (request << 16));
    words_.push_back(flags);
    words_.push_back(flags2);
    for (const Item& it : sorted) words_.push_back(it.word);
    return *this;
  }

  // A variable-length path record (id 20) with the UTF-16 path, its zero and padding to a
  // multiple of 4 bytes. `lengthBytes` overrides the length word when not 0.
  BlockBuilder& AddPath(std::uint32_t request, const std::u16string& path,
                        std::uint32_t lengthBytes = 0) {
    std::u16string units = path;
    units.push_back(u'\0');
    if (units.size() % 2 != 0) units.push_back(u'\0');
    const std::uint32_t bytes = static_cast<std::uint32_t>(units.size() * 2);
    words_.push_back(20u | (request << 16));
    words_.push_back(0);
    words_.push_back(0x80000000u);
    words_.push_back(lengthBytes != 0 ? lengthBytes : bytes);
    const std::size_t at = words_.size();
    words_.resize(at + bytes / 4);
    std::memcpy(words_.data() + at, units.data(), bytes);
    return *this;
  }

  BlockBuilder& Raw(std::initializer_list<std::uint32_t> words) {
    words_.insert(words_.end(), words);
    return *this;
  }

  const std::uint32_t* data() const { return words_.data(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(words_.size()); }
  std::vector<std::uint32_t>& words() { return words_; }

 private:
  std::vector<std::uint32_t> words_;
};

// Writes an impulse-response file: header words, extra header, count, gaps, the four arrays.
struct ResponseFile {
  std::uint32_t first = 0;
  std::uint32_t version = 1;
  std::vector<unsigned char> extra;
  std::uint32_t count = 2;
  std::vector<double> r1, r2, r3, r4;
  std::uint32_t n1 = 0xFFFFFFFFu;  // 0xFFFFFFFF: size of r1
  std::uint32_t n2 = 0xFFFFFFFFu;

  std::vector<unsigned char> Bytes() const {
    std::vector<unsigned char> out;
    auto word = [&](std::uint32_t w) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(w >> (8 * i)));
    };
    auto doubles = [&](const std::vector<double>& v) {
      const auto* p = reinterpret_cast<const unsigned char*>(v.data());
      out.insert(out.end(), p, p + v.size() * 8);
    };
    auto gap = [&] { out.insert(out.end(), 12, 0xEE); };
    word(first);
    word(version | (static_cast<std::uint32_t>(extra.size()) << 16));
    out.insert(out.end(), extra.begin(), extra.end());
    word(count);
    gap();
    word(n1 != 0xFFFFFFFFu ? n1 : static_cast<std::uint32_t>(r1.size()));
    doubles(r1);
    gap();
    doubles(r2);
    gap();
    word(n2 != 0xFFFFFFFFu ? n2 : static_cast<std::uint32_t>(r3.size()));
    doubles(r3);
    gap();
    doubles(r4);
    return out;
  }
};

}  // namespace qx::test
