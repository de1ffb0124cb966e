/*
 * Writes a dBase table in one pass. The constructor works out each field's byte offset in a
 * fixed-length record that follows a one-byte deletion flag. It then writes the header with the
 * record count given up front. Each record is built in one reused buffer by blankRecord, setText
 * and setNumber, then appended by writeRecord. Write failures collect in failed_ instead of
 * throwing, and finish reports them once after adding the end-of-file byte and closing. Text
 * longer than its field is cut; a number that does not fit its width throws.
 */
#include "bench/dbf_writer.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

// The low `size` bytes of value, least significant first: 161 as 2 bytes gives A1 00.
void putLittleEndian(std::string& bytes, std::size_t at, unsigned long value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string header(const std::vector<DbfField>& fields, long recordCount, int recordLength) {
    // 32 header bytes, 32 per field descriptor and one terminator byte: 4 fields give 32*4+33 =
    // 161.
    const std::size_t length = 32 * fields.size() + 33;
    std::string bytes(length, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;  // 2024-03-15
    bytes[2] = 3;
    bytes[3] = 15;
    putLittleEndian(bytes, 4, static_cast<unsigned long>(recordCount), 4);
    putLittleEndian(bytes, 8, length, 2);
    putLittleEndian(bytes, 10, static_cast<unsigned long>(recordLength), 2);
    bytes[29] = 0x03;  // Windows ANSI
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = 32 + 32 * i;
        const DbfField& field = fields[i];
        // The rest of the 32-byte descriptor stays zero, which pads the name.
        std::copy(field.name.begin(), field.name.end(), bytes.begin() + static_cast<long>(at));
        bytes[at + 11] = field.type;
        bytes[at + 16] = static_cast<char>(field.width);
        bytes[at + 17] = static_cast<char>(field.decimals);
    }
    bytes[length - 1] = 0x0D;
    return bytes;
}

}  // namespace

DbfWriter::DbfWriter(const std::string& path, std::vector<DbfField> fields, long recordCount)
    : fields_(std::move(fields)) {
    // Byte 0 of each record is the deletion flag; blankRecord leaves it blank, marking the record
    // as not deleted. Widths 80, 80, 10 and 10 give offsets 1, 81, 161 and 171, and a record
    // length of 181.
    int offset = 1;
    for (const DbfField& field : fields_) {
        offsets_.push_back(offset);
        offset += field.width;
    }
    record_.assign(static_cast<std::size_t>(offset), ' ');
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
    const std::string head = header(fields_, recordCount, offset);
    // A failed header write is only remembered; finish reports it.
    failed_ = std::fwrite(head.data(), 1, head.size(), file_) != head.size();
}

DbfWriter::~DbfWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

std::string& DbfWriter::blankRecord() {
    // Every byte, the deletion flag included, becomes a blank, so fields left unset hold blanks.
    std::fill(record_.begin(), record_.end(), ' ');
    return record_;
}

void DbfWriter::setText(int field, std::string_view value) {
    const auto width = static_cast<std::size_t>(fields_[field].width);
    // Shorter text keeps the blanks after it from blankRecord, so text is left-aligned.
    value = value.substr(0, width);
    std::copy(value.begin(), value.end(), record_.begin() + offsets_[field]);
}

void DbfWriter::setNumber(int field, double value) {
    const DbfField& definition = fields_[field];
    char text[64];
    // Right-aligned and padded to the width: width 10 with 2 decimals turns 3.14159 into "
    // 3.14". A longer text makes n exceed the width and throws.
    const int n = std::snprintf(text, sizeof text, "%*.*f", definition.width, definition.decimals, value);
    if (n != definition.width) throw std::runtime_error("number too wide for " + definition.name);
    std::copy(text, text + n, record_.begin() + offsets_[field]);
}

void DbfWriter::writeRecord() {
    failed_ |= std::fwrite(record_.data(), 1, record_.size(), file_) != record_.size();
}

bool DbfWriter::finish() {
    failed_ |= std::fputc(0x1A, file_) == EOF;
    failed_ |= std::fclose(file_) != 0;
    // Null, so the destructor does not close the file a second time.
    file_ = nullptr;
    return !failed_;
}

}  // namespace bench
