// Text for XML documents (written as UTF-8) made from names of any bytes.
#pragma once

#include <string>
#include <string_view>

namespace norvel {

// The bytes as well-formed UTF-8 holding only characters that XML allows:
// every well-formed UTF-8 sequence stays as it is; every other byte is read
// as Windows-1252, the tables' code page, and written in UTF-8 (the five
// bytes that Windows-1252 leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// become U+FFFD, the replacement character); control characters other than
// tab, line feed and carriage return, and U+FFFE and U+FFFF, are dropped.
// Text that is valid UTF-8 without such characters comes back unchanged.
std::string xmlCharacters(std::string_view bytes);

// Character data of an element: xmlCharacters with "&" written "&amp;",
// "<" written "&lt;", and the ">" of every "]]>" written "&gt;".
std::string xmlElementText(std::string_view bytes);

// The content of a CDATA section: xmlCharacters with every "]]>" split
// across two sections ("]]" ends the first, ">" begins the next), so that
// a reader gets the text back whole.
std::string xmlCdataText(std::string_view bytes);

}  // namespace norvel
