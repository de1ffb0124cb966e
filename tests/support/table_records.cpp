/*
 * Builds fixed-width cells for expected records and reads a table file back. readTableFile parses
 * the header with dbf::readLayout, throwing with the file name when that fails, then slices out
 * each record's raw bytes.
 */
#include "support/table_records.h"

#include <stdexcept>

#include "support/temp_folder.h"

namespace norvel::testing {

std::string left(std::string_view text, std::size_t width) {
    // Cut first, then pad: "Amsterdam" at width 6 gives "Amster", and "Ede" gives "Ede   ".
    std::string padded(text.substr(0, width));
    padded.resize(width, ' ');
    return padded;
}

std::string right(std::string_view text, std::size_t width) {
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string blank(std::size_t width) { return std::string(width, ' '); }

TableFile readTableFile(const std::string& name) {
    const std::string bytes = readBytes(name);
    dbf::Layout layout;
    if (const Status read = dbf::readLayout(bytes, layout); !read.ok()) {
        throw std::runtime_error(name + ": " + read.toString());
    }
    TableFile table{std::move(layout), {}, bytes.size()};
    const auto length = static_cast<std::size_t>(table.layout.recordLength);
    // Record i starts at headerLength + i * recordLength; with a 129-byte header and 22-byte
    // records, the second one (i = 1) is bytes 151 to 172.
    for (long i = 0; i < table.layout.recordCount; ++i) {
        table.records.push_back(bytes.substr(table.layout.headerLength + i * length, length));
    }
    return table;
}

std::vector<std::string> tableRecords(const std::string& name) { return readTableFile(name).records; }

}  // namespace norvel::testing
