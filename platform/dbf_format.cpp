// Reading and writing the header bytes of dBase III files.
#include "platform/dbf_format.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/text.h"

namespace norvel::dbf {

// Bytes 33 to 126 are the printable characters other than the blank, so a blank type byte is shown
// as "byte 32" rather than as an empty-looking quote; 'N' shows quoted, byte 0 shows as "byte 0".
std::string typeText(char type) {
    // The cast makes bytes above 127 come out as 128 to 255 instead of negative numbers.
    const auto code = static_cast<unsigned char>(type);
    if (code > 32 && code < 127) return inQuotes(std::string(1, type));
    return "byte " + std::to_string(code);
}

namespace {

// A table file whose layout does not hold together.
Status damaged(std::string problem) {
    return Status::problem(ErrorCode::DamagedTable, std::move(problem));
}

// Fields that no new table can have.
Status refused(std::string problem) {
    return Status::problem(ErrorCode::BadArgument, std::move(problem));
}

// Returns 0 to 255 whether char is signed or not; the caller keeps `at` below bytes.size().
unsigned byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// Builds the value from the highest byte down, shifting 8 bits per byte: bytes 0x61 0x00 at `at`
// with size 2 give 0x0061 = 97. A size above 4 would shift bits out of the 32-bit result.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | byteAt(bytes, at + i);
    return value;
}

// Stores the lowest byte first; bits beyond `size` bytes are dropped, so 70000 (0x11170) with size
// 2 stores 0x70 0x11. The string must already hold at + size bytes.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

// The types the engine reads, and the others that tables of the dBase
// family hold, whose bytes are carried through unread: memo, binary,
// general, picture, currency, date-time, integer, varchar, variant,
// timestamp, double, autoincrement, varbinary, blob and null flags. Any
// other byte is taken as damage.
bool isKnownType(char type) {
    static constexpr std::string_view kCarried = "MBGPYTIVX@O+QW0";
    return isReadableType(type) || kCarried.find(type) != std::string_view::npos;
}

// Positions count from 0 inside the code and from 1 in messages: position 0, name "AGE" reads as
// field 1 "AGE".
std::string fieldLabel(std::size_t position, std::string_view name) {
    return "field " + std::to_string(position + 1) + " " + inQuotes(name);
}

// One 32-byte descriptor: name up to its first NUL in bytes 0-10, type at
// 11, width at 16, decimals at 17.
FieldSpec readDescriptor(std::string_view d) {
    // When bytes 0-10 hold no NUL, find gives npos and the whole 11 bytes become the name. Width
    // and decimals are single unsigned bytes, so each is 0 to 255.
    FieldSpec field;
    const std::string_view nameBytes = d.substr(0, 11);
    field.name = std::string(nameBytes.substr(0, nameBytes.find('\0')));
    field.type = d[11];
    field.width = static_cast<int>(byteAt(d, 16));
    field.decimals = static_cast<int>(byteAt(d, 17));
    return field;
}

// Checks run in the order name, type, width, decimals, and the first failure is the one reported;
// only numeric types are held to decimals not above width.
Status checkReadField(const FieldSpec& field, std::size_t position) {
    if (field.name.empty()) return damaged("field " + std::to_string(position + 1) + " has no name");
    const std::string label = fieldLabel(position, field.name);
    if (!isKnownType(field.type)) return damaged(label + " has the unknown type " + typeText(field.type));
    if (field.width == 0) return damaged(label + " has the width 0");
    if (isNumericType(field.type) && field.decimals > field.width) {
        return damaged(label + " has more decimals (" + std::to_string(field.decimals) +
                       ") than its width (" + std::to_string(field.width) + ")");
    }
    return {};
}

// The descriptors from byte 32 up to the end mark; damaged when the end
// mark is missing or a descriptor does not fit.
Status readDescriptors(std::string_view bytes, std::vector<FieldSpec>& fields) {
    // Each pass either meets the end mark and succeeds or reads one whole 32-byte descriptor. The
    // end-mark test comes before the size test, so an end mark in a file's last byte is accepted.
    // The cap of kMaxFields stops the loop on a large file that lacks the mark; both cases give
    // the same message.
    std::size_t at = kHeaderSize;
    while (true) {
        if (at < bytes.size() && bytes[at] == kDescriptorEnd) return {};
        if (at + kDescriptorSize > bytes.size() || fields.size() == kMaxFields) {
            return damaged("the field descriptors have no end mark (0x0D)");
        }
        FieldSpec field = readDescriptor(bytes.substr(at, kDescriptorSize));
        if (Status checked = checkReadField(field, fields.size()); !checked.ok()) return checked;
        fields.push_back(std::move(field));
        at += kDescriptorSize;
    }
}

// Checks run in order: fields present, header length, record length, header within the file,
// record count within the file. The header check must precede the subtraction below, or the
// unsigned difference would wrap.
Status checkLengths(const Layout& layout, std::size_t fileSize) {
    const std::size_t fieldCount = layout.fields.size();
    if (fieldCount == 0) return damaged("the table has no fields");
    // One header, one descriptor per field and the end mark: two fields need 32 + 64 + 1 = 97
    // bytes.
    const std::size_t neededHeader = kHeaderSize + kDescriptorSize * fieldCount + 1;
    if (static_cast<std::size_t>(layout.headerLength) < neededHeader) {
        return damaged("the header length " + std::to_string(layout.headerLength) + " does not fit its " +
                       std::to_string(fieldCount) + " fields (at least " + std::to_string(neededHeader) +
                       ")");
    }
    long widths = 0;
    for (const FieldSpec& field : layout.fields) widths += field.width;
    // One byte per record is the deletion mark, so fields of widths 10 and 5 need a record length
    // of 16.
    if (layout.recordLength != widths + 1) {
        return damaged("the record length " + std::to_string(layout.recordLength) +
                       " does not match its fields (1 + " + std::to_string(widths) + " = " +
                       std::to_string(widths + 1) + ")");
    }
    if (static_cast<std::size_t>(layout.headerLength) > fileSize) {
        return damaged("the header length " + std::to_string(layout.headerLength) +
                       " reaches past the end of the file (" + std::to_string(fileSize) + " bytes)");
    }
    // Whole records after the header. recordLength is at least 2 here (a field exists and no width
    // is 0), so the division is defined. A 1,097-byte file with header 97 and records of 16 holds
    // 1000 / 16 = 62 records; leftover bytes past the counted records are allowed.
    const std::uint64_t held =
        (fileSize - static_cast<std::size_t>(layout.headerLength)) /
        static_cast<std::uint64_t>(layout.recordLength);
    if (static_cast<std::uint64_t>(layout.recordCount) > held) {
        return damaged("the header says " + std::to_string(layout.recordCount) + " records of " +
                       std::to_string(layout.recordLength) + " bytes, but the file holds only " +
                       std::to_string(held) + " of them");
    }
    return {};
}

// Lower-case letters are refused: names reach this check upper-cased already.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// At most 10 characters leaves byte 10 of the 11-byte name slot as its NUL, which newHeader relies
// on.
Status checkName(const FieldSpec& field, std::size_t position) {
    if (field.name.empty()) return refused("field " + std::to_string(position + 1) + " has no name");
    const std::string label = fieldLabel(position, field.name);
    if (field.name.size() > static_cast<std::size_t>(kMaxNameLength)) {
        return refused(label + ": a name has at most 10 characters");
    }
    const bool wellFormed = field.name[0] >= 'A' && field.name[0] <= 'Z' &&
                            std::all_of(field.name.begin(), field.name.end(), isNameCharacter);
    if (!wellFormed) {
        return refused(label + ": a name is a letter followed by letters, digits or \"_\"");
    }
    return {};
}

// Only types C and N can be created; any other type, even one readLayout accepts, is refused here.
Status checkWidth(const FieldSpec& field, std::size_t position) {
    const std::string label = fieldLabel(position, field.name);
    const std::string widthText = std::to_string(field.width);
    const std::string decimalsText = std::to_string(field.decimals);
    if (field.type == 'C') {
        if (field.width < 1 || field.width > kMaxTextWidth) {
            return refused(label + ": width " + widthText + " (a text field takes 1 to 254)");
        }
        if (field.decimals != 0) {
            return refused(label + ": " + decimalsText + " decimals for a text field");
        }
        return {};
    }
    if (field.type != 'N') {
        return refused(label + ": unknown type " + typeText(field.type) + " (C or N)");
    }
    if (field.width < 1 || field.width > kMaxNumberWidth) {
        return refused(label + ": width " + widthText + " (a numeric field takes 1 to 20)");
    }
    // A number with decimals needs a point and a digit before it.
    if (field.decimals < 0 || field.decimals > 15 ||
        (field.decimals > 0 && field.decimals > field.width - 2)) {
        // Width 5 allows up to 3 decimals, as in 1.234; width 2 allows none, since 2 - 2 = 0.
        return refused(label + ": " + decimalsText + " decimals do not fit the width " + widthText);
    }
    return {};
}

}  // namespace

// The layout is reset first, so a failure never leaves fields of an earlier read behind. Bytes 4-7
// hold the record count, 8-9 the header length and 10-11 the record length; descriptors are then
// read and everything is checked against the file size.
Status readLayout(std::string_view bytes, Layout& layout) {
    layout = Layout{};
    if (bytes.size() < kHeaderSize) {
        return damaged("the file has " + std::to_string(bytes.size()) +
                               " bytes, fewer than the 32 of a table header");
    }
    layout.recordCount = static_cast<long>(littleEndian(bytes, 4, 4));
    layout.headerLength = static_cast<int>(littleEndian(bytes, 8, 2));
    layout.recordLength = static_cast<int>(littleEndian(bytes, 10, 2));
    if (Status read = readDescriptors(bytes, layout.fields); !read.ok()) return read;
    return checkLengths(layout, bytes.size());
}

// Checks run: none given, too many, then per field its name, width and type, and a repeat of an
// earlier name; the first failure is reported. Names are compared exactly as given.
Status checkNewFields(const std::vector<FieldSpec>& fields) {
    if (fields.empty()) return refused("no fields are given");
    if (fields.size() > static_cast<std::size_t>(kMaxFields)) {
        return refused(std::to_string(fields.size()) + " fields, more than 2046");
    }
    std::set<std::string> names;
    // Starts at 1 for the deletion mark. Per-field widths alone cannot keep the total under 65535:
    // 300 text fields of 254 give 1 + 76200 = 76201, refused below.
    long recordLength = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (Status checked = checkName(fields[i], i); !checked.ok()) return checked;
        if (Status checked = checkWidth(fields[i], i); !checked.ok()) return checked;
        if (!names.insert(fields[i].name).second) {
            return refused(fieldLabel(i, fields[i].name) + ": the name is given twice");
        }
        recordLength += fields[i].width;
    }
    if (recordLength > kMaxRecordLength) {
        return refused("a record of " + std::to_string(recordLength) + " bytes, more than 65535");
    }
    return {};
}

// Expects fields that pass checkNewFields, so each width and decimals fits one byte and both
// lengths fit 16 bits: 2046 fields give a header of 32 + 65472 + 1 = 65505. Three fields give 129.
// The record count starts at 0.
std::string newHeader(const std::vector<FieldSpec>& fields, TableDate date) {
    const std::size_t headerLength = kHeaderSize + kDescriptorSize * fields.size() + 1;
    std::string header(headerLength, '\0');
    int recordLength = 1;
    for (const FieldSpec& field : fields) recordLength += field.width;

    header[0] = 0x03;
    stampHeader(header, date, 0);
    putLittleEndian(header, 8, static_cast<std::uint32_t>(headerLength), 2);
    putLittleEndian(header, 10, static_cast<std::uint32_t>(recordLength), 2);
    header[29] = 0x03;  // language driver: Windows ANSI
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = kHeaderSize + kDescriptorSize * i;
        // The name is copied without a terminator; the rest of its 11-byte slot stays NUL from the
        // initial fill, which is what ends the name when readDescriptor reads it back.
        header.replace(at, fields[i].name.size(), fields[i].name);
        header[at + 11] = fields[i].type;
        header[at + 16] = static_cast<char>(fields[i].width);
        header[at + 17] = static_cast<char>(fields[i].decimals);
    }
    // The records of the table start right after this byte, at headerLength.
    header[headerLength - 1] = kDescriptorEnd;
    return header;
}

// The year is stored as its distance from 1900 and clamped, so years before 1900 store 0 and years
// after 2155 store 255; month and day are only clamped, not checked against each other. The header
// needs at least 8 bytes.
void stampHeader(std::string& header, TableDate date, long recordCount) {
    header[1] = static_cast<char>(std::clamp(date.year - 1900, 0, 255));
    header[2] = static_cast<char>(std::clamp(date.month, 1, 12));
    header[3] = static_cast<char>(std::clamp(date.day, 1, 31));
    putLittleEndian(header, 4, static_cast<std::uint32_t>(recordCount), 4);
}

}  // namespace norvel::dbf
