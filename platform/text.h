// Byte-wise text helpers: upper-casing changes only the letters a to z,
// trimming removes only blanks (byte 32). No character-set conversion
// anywhere.
#pragma once

#include <string>
#include <string_view>

namespace norvel {

std::string upperCase(std::string_view text);
std::string_view trimRight(std::string_view text);
std::string_view trimLeft(std::string_view text);
std::string_view trim(std::string_view text);

// A name as a message shows it: in double quotes, as it is.
std::string inQuotes(std::string_view name);

}  // namespace norvel
