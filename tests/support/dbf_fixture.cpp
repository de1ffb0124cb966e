/*
 * Lays down dBase III table bytes from a DbfFile description, and reads offsets back out of bytes
 * in that layout. dbfBytes writes the 32-byte file header, one 32-byte descriptor per field, the
 * 0x0D end mark and any extra NULs, then one record per row: a deletion mark followed by each cell
 * padded to its field's width. readDbfHeader, dbfDescriptorAt and dbfCellAt parse the same layout,
 * so a test can find and patch a single cell. Every number in the header is little-endian.
 */
#include "support/dbf_fixture.h"

#include <stdexcept>

#include "support/temp_folder.h"

namespace norvel::testing {

namespace {

// Builds the value from the last byte down, so the first byte is the least significant: bytes 0x61
// 0x00 at offset 8 give 97. The length check comes before any byte is read.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    if (bytes.size() < at + static_cast<std::size_t>(size)) throw std::invalid_argument("table file too short");
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Keeps only the low `size` bytes of the value, least significant first; `bytes` must already be
// long enough.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

// Numbers are right-aligned and texts left-aligned: "12" in a width-4 N field becomes "  12", and
// "ab" in a C field becomes "ab  ".
std::string cellBytes(const DbfField& field, const std::string& cell) {
    const auto width = static_cast<std::size_t>(field.width);
    if (cell.size() > width) {
        throw std::invalid_argument("cell \"" + cell + "\" is wider than field " + field.name);
    }
    const std::string padding(width - cell.size(), ' ');
    const bool numeric = field.type == 'N' || field.type == 'F';
    return numeric ? padding + cell : cell + padding;
}

std::string descriptor(const DbfField& field) {
    // Name at 0 (NULs after it), type at 11, width at 16, decimals at 17, and every other byte
    // zero.
    std::string bytes(32, '\0');
    bytes.replace(0, field.name.size(), field.name);
    bytes[11] = field.type;
    bytes[16] = static_cast<char>(field.width);
    bytes[17] = static_cast<char>(field.decimals);
    return bytes;
}

}  // namespace

std::string dbfBytes(const DbfFile& file) {
    // Two fields of widths 10 and 6 with no extra bytes give a header of 32 + 64 + 1 = 97 and a
    // record of 1 + 10 + 6 = 17.
    const std::size_t headerLength = 32 + 32 * file.fields.size() + 1 + file.extraHeaderBytes;
    std::size_t recordLength = 1;
    for (const DbfField& field : file.fields) recordLength += static_cast<std::size_t>(field.width);

    std::string bytes(32, '\0');
    bytes[0] = static_cast<char>(file.version);
    bytes[1] = static_cast<char>(file.year);
    bytes[2] = static_cast<char>(file.month);
    bytes[3] = static_cast<char>(file.day);
    // The header counts the rows unless the test sets recordCount to write a different number.
    putLittleEndian(bytes, 4, file.recordCount.value_or(static_cast<std::uint32_t>(file.rows.size())), 4);
    putLittleEndian(bytes, 8, static_cast<std::uint32_t>(headerLength), 2);
    putLittleEndian(bytes, 10, static_cast<std::uint32_t>(recordLength), 2);
    bytes[29] = static_cast<char>(file.languageDriver);
    for (const DbfField& field : file.fields) bytes += descriptor(field);
    bytes += '\x0D';
    bytes += std::string(static_cast<std::size_t>(file.extraHeaderBytes), '\0');

    for (const DbfRow& row : file.rows) {
        if (row.cells.size() != file.fields.size()) throw std::invalid_argument("row of wrong size");
        bytes += row.deleted ? '*' : ' ';
        for (std::size_t i = 0; i < row.cells.size(); ++i) bytes += cellBytes(file.fields[i], row.cells[i]);
    }
    if (file.endOfFileByte) bytes += '\x1A';
    return bytes;
}

void writeDbf(const std::filesystem::path& path, const DbfFile& file) {
    writeBytes(path, dbfBytes(file));
}

DbfHeader readDbfHeader(const std::string& bytes) {
    return DbfHeader{littleEndian(bytes, 4, 4), littleEndian(bytes, 8, 2), littleEndian(bytes, 10, 2)};
}

std::size_t dbfDescriptorAt(const std::string& bytes, const std::string& name) {
    // Steps through the descriptors until the 0x0D mark or the end of the bytes; c_str stops the
    // compared name at its first NUL padding byte.
    for (std::size_t at = 32; at + 32 <= bytes.size() && bytes[at] != 0x0D; at += 32) {
        if (std::string(bytes.c_str() + at) == name) return at;
    }
    throw std::invalid_argument("no field " + name);
}

DbfCell dbfCellAt(const std::string& bytes, const std::string& name, std::uint32_t record) {
    const DbfHeader header = readDbfHeader(bytes);
    const std::size_t descriptor = dbfDescriptorAt(bytes, name);
    std::size_t offset = 1;  // after the deletion mark
    // Adds up the widths (byte 16) of the descriptors before the named one. With the 97/17
    // example, the second field of record 2 starts at 97 + 1 * 17 + 11 = 125.
    for (std::size_t at = 32; at < descriptor; at += 32) offset += static_cast<unsigned char>(bytes[at + 16]);
    return DbfCell{header.headerLength + (record - 1) * header.recordLength + offset,
                   static_cast<unsigned char>(bytes[descriptor + 16])};
}

DbfField textField(std::string name, int width) { return DbfField{std::move(name), 'C', width, 0}; }

DbfField numberField(std::string name, int width, int decimals) {
    return DbfField{std::move(name), 'N', width, decimals};
}

}  // namespace norvel::testing
