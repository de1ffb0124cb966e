// The byte layout of a dBase III table file: a 32-byte header, one 32-byte
// descriptor per field, the end mark 0x0D, then the fixed-length records,
// each opened by a blank or "*" (marked deleted).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "platform/table.h"

namespace norvel::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr char kDescriptorEnd = 0x0D;
inline constexpr char kLiveMark = ' ';
inline constexpr char kDeletedMark = '*';
inline constexpr int kMaxFields = 2046;  // the header length must fit 16 bits
inline constexpr int kMaxRecordLength = 65535;
inline constexpr int kMaxTextWidth = 254;
inline constexpr int kMaxNumberWidth = 20;
inline constexpr int kMaxNameLength = 10;

// What a file's header and descriptors say.
struct Layout {
    long recordCount = 0;
    int headerLength = 0;  // where the records start
    int recordLength = 0;  // mark byte included
    std::vector<FieldSpec> fields;
};

// The layout read from a file's bytes, or what keeps it from holding
// together (DamagedTable: short file, missing end mark, a field type of no
// dBase table, lengths that do not fit the descriptors, fewer record bytes
// than the count needs); the message says what, for the caller to name the
// file. Fields of types the engine does not read are part of the layout
// like any other.
Status readLayout(std::string_view fileBytes, Layout& layout);

// A field type byte for messages: the character in quotes when printable,
// otherwise "byte N".
std::string typeText(char type);

// Ok, or what is wrong with these fields for a new table (BadArgument); the
// message says what, for the caller to name the table. Names must be upper
// case already.
Status checkNewFields(const std::vector<FieldSpec>& fields);

// The header of a new, empty table with these fields: version 3, language
// driver 0x03 (Windows ANSI), descriptors and end mark.
std::string newHeader(const std::vector<FieldSpec>& fields, TableDate date);

// Sets a header's date (bytes 1-3) and record count (bytes 4-7).
void stampHeader(std::string& header, TableDate date, long recordCount);

}  // namespace norvel::dbf
