// For the module's tests: fixture contents built byte by byte, so that each test can state the
// one thing it gets wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skylark::terrainfix::testing {

inline void putLE(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A fixture header: magic, version, reserved 0, width, height, name length; then the name.
struct Header {
  std::string_view magic = "P2TERR";
  std::uint8_t version = 1;
  std::uint32_t width = 4, height = 4;
  std::string_view name = "G1";
  int nameLen = -1;  // the length the header states; -1: the name's own

  std::string Bytes() const {
    std::string out(magic);
    out.push_back(static_cast<char>(version));
    out.push_back(0);
    putLE(out, width, 4);
    putLE(out, height, 4);
    putLE(out, nameLen < 0 ? name.size() : static_cast<std::uint64_t>(nameLen), 2);
    out.append(name);
    return out;
  }
};

// The header and `cells` cell bytes counting 0, 1, ..., 5, 0, 1, ...
inline std::string Content(const Header& h, std::size_t cells) {
  std::string out = h.Bytes();
  for (std::size_t i = 0; i < cells; ++i) out.push_back(static_cast<char>(i % 6));
  return out;
}

}  // namespace skylark::terrainfix::testing
