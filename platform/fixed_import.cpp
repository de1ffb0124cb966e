// Fixed-column import: lines of a text file cut into the fields of a table.
#include "platform/fixed_import.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace norvel {

namespace {

// Reads a file line by line as a fixed-size line buffer would: a line ends
// after its line feed or when the buffer is full, whichever comes first.
class LineReader {
public:
    LineReader(std::string_view fileName, std::size_t maxLineBytes)
        : file_(openFile(fileName)), maxLineBytes_(maxLineBytes) {}

    // The next line with its line end; false when the file is used up.
    bool next(std::string& line) {
        line.clear();
        while (line.size() < maxLineBytes_) {
            if (position_ == block_.size() && !refill()) break;
            const std::string_view available =
                std::string_view(block_).substr(position_, maxLineBytes_ - line.size());
            const std::size_t feed = available.find('\n');
            const std::size_t taken = feed == std::string_view::npos ? available.size() : feed + 1;
            line.append(available.substr(0, taken));
            position_ += taken;
            if (feed != std::string_view::npos) break;
        }
        return !line.empty();
    }

private:
    bool refill() {
        static constexpr std::size_t kBlockSize = 64 * 1024;
        block_.resize(kBlockSize);
        block_.resize(readFile(file_, block_.data(), kBlockSize));
        position_ = 0;
        return !block_.empty();
    }

    FileHandle file_;
    std::size_t maxLineBytes_;
    std::string block_;
    std::size_t position_ = 0;
};

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty()) {
        const char last = line.back();
        if (last != '\r' && last != '\n' && last != '\x1a') break;
        line.remove_suffix(1);
    }
    return line;
}

// The number the bytes of a numeric field begin with, stored only when it
// fits the field: this import reports no overflow, so a number too wide is
// left blank.
void storeNumericBytes(WorkArea& area, const FieldRef& field, std::string_view bytes) {
    const Number value = parseNumber(bytes);
    const std::string text = formatNumber(value, field.width, field.decimals);
    if (text.find('*') == std::string::npos) area.setNumber(field, value);
}

void fillRecord(WorkArea& area, const std::vector<FieldRef>& fields, std::string_view line) {
    std::size_t position = 0;
    for (const FieldRef& field : fields) {
        if (position >= line.size()) break;  // the rest of the record stays blank
        const std::string_view bytes = line.substr(position, static_cast<std::size_t>(field.width));
        position += static_cast<std::size_t>(field.width);
        if (field.numeric) {
            storeNumericBytes(area, field, bytes);
        } else {
            area.setText(field, bytes);
        }
    }
}

std::vector<FieldRef> fieldsInOrder(const WorkArea& area) {
    std::vector<FieldRef> fields;
    for (int position = 1; position <= area.fieldCount(); ++position) {
        if (auto field = area.findField(area.fieldName(position))) fields.push_back(*field);
    }
    return fields;
}

}  // namespace

void appendFromFixed(WorkArea& area, std::string_view fileName) {
    if (!area.hasTable()) {
        area.table();  // reports the empty area
        return;
    }
    const std::vector<FieldRef> fields = fieldsInOrder(area);
    std::size_t bufferSize = 1024;
    for (const FieldRef& field : fields) bufferSize += static_cast<std::size_t>(field.width) + 2;

    LineReader reader(fileName, bufferSize - 1);
    std::string line;
    while (reader.next(line)) {
        area.appendBlank();
        fillRecord(area, fields, withoutLineEnd(line));
    }
}

}  // namespace norvel
