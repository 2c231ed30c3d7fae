#pragma once
// Small text helpers of the settings file and the edit controls.
#include <string>

namespace plat {

// Case-insensitive (ASCII) comparison.
bool SameText(const std::string& a, const std::string& b);
// ASCII letters to lower or upper case; other bytes stay.
std::string LowerCase(std::string s);
std::string UpperCase(std::string s);
std::string TrimBlanks(const std::string& s);  // spaces and tabs at both ends
// Text to a 32-bit integer: optional sign, decimal digits, or hexadecimal
// after "$" or "0x" (which may name all 32 bits). Blanks around are allowed.
bool TryStrToInt(const std::string& text, int& value);

}  // namespace plat
