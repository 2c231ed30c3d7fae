/*
 * ASCII-only text helpers that work byte by byte without a locale, so any byte outside 'A'–'Z' and
 * 'a'–'z' passes through unchanged; TryStrToInt trims with TrimBlanks before it parses.
 */
#include "platform/system/Text.h"

#include <cstdint>

namespace plat {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // Unsigned char keeps bytes of 128 and up out of the range, and adding 32 maps 'A'..'Z' onto
    // 'a'..'z'.
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool TryStrToInt(const std::string& text, int& value) {
  std::string s = TrimBlanks(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  unsigned base = 10;
  // A sign may come before "$" or "0x"; the i + 1 check below makes a lone "0" plain decimal zero.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    v = v * base + d;
    // Checked after every digit, so v stays far below the uint64 limit; decimal "2147483648"
    // passes here and is refused below unless negative, where "-2147483648" gives the smallest
    // int.
    if (v > 0xFFFFFFFFull) return false;
  }
  int64_t r;
  if (base == 16) r = int32_t(uint32_t(v));  // $FFFFFFFF is -1
  else if (v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  else r = int64_t(v);
  value = int32_t(negative ? -r : r);
  return true;
}

}  // namespace plat
