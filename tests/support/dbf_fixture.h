// Writes dBase III table files byte by byte for tests, independently of the
// table engine, so that input tables of any shape can be laid down: extra
// fields, odd widths, other version bytes, a code page byte, a header longer
// than its descriptors need, an end-of-file byte, a wrong record count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace norvel::testing {

struct DbfField {
    std::string name;  // written as given, NUL-padded to 11 bytes
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

struct DbfRow {
    // One cell per field: texts (C, D, L) left-aligned, numbers (N, F)
    // right-aligned, blank-padded to the width. A cell wider than its
    // field is a mistake of the test and throws.
    std::vector<std::string> cells;
    bool deleted = false;
};

struct DbfFile {
    std::vector<DbfField> fields;
    std::vector<DbfRow> rows;
    unsigned char version = 0x03;
    unsigned char year = 95, month = 7, day = 14;  // bytes 1-3: 14 July 1995
    unsigned char languageDriver = 0x00;          // byte 29
    int extraHeaderBytes = 0;    // NULs after the end mark, counted in the header length
    bool endOfFileByte = false;  // 0x1A after the records
    std::optional<std::uint32_t> recordCount;  // the header's count, if not the rows'
};

std::string dbfBytes(const DbfFile& file);
void writeDbf(const std::filesystem::path& path, const DbfFile& file);

DbfField textField(std::string name, int width);
DbfField numberField(std::string name, int width, int decimals = 0);

// Reading the bytes of a table file as laid down above, for tests that
// change or check a file directly. A file too short for what is asked, or
// without the field named, throws.
struct DbfHeader {
    std::uint32_t recordCount = 0;  // bytes 4-7
    std::size_t headerLength = 0;   // bytes 8-9
    std::size_t recordLength = 0;   // bytes 10-11
};
DbfHeader readDbfHeader(const std::string& bytes);
// The offset of the field's descriptor; `name` as stored (upper case).
std::size_t dbfDescriptorAt(const std::string& bytes, const std::string& name);
// Where the field's cell of a record (numbered from 1) lies in the file.
struct DbfCell {
    std::size_t at = 0;
    std::size_t width = 0;
};
DbfCell dbfCellAt(const std::string& bytes, const std::string& name, std::uint32_t record);

}  // namespace norvel::testing
