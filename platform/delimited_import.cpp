// Comma-separated import: lines of a text file split into columns and taken
// into the fields of a table.
#include "platform/delimited_import.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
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

// Walks the columns of one line from left to right.
class Columns {
public:
    explicit Columns(std::string_view line) : line_(line), more_(!line.empty()) {}

    // The text a character field takes from the next column; nothing when
    // the line has no further column.
    std::optional<std::string_view> nextText() {
        if (!more_) return std::nullopt;
        if (position_ < line_.size() && line_[position_] == '"') return nextQuoted();
        const std::size_t start = std::min(line_.find_first_not_of(" \t", position_), line_.size());
        const std::size_t end = std::min(line_.find(',', start), line_.size());
        const std::string_view text = line_.substr(start, end - start);
        moveAfterComma(end);
        return text;
    }

    // The raw bytes of the next column up to its ","; nothing when the line
    // has no further column.
    std::optional<std::string_view> nextRaw() {
        if (!more_) return std::nullopt;
        const std::size_t end = std::min(line_.find(',', position_), line_.size());
        const std::string_view raw = line_.substr(position_, end - position_);
        moveAfterComma(end);
        return raw;
    }

private:
    std::string_view nextQuoted() {
        const std::size_t start = position_ + 1;
        const std::size_t close = std::min(line_.find('"', start), line_.size());
        const std::string_view text = line_.substr(start, close - start);
        const std::size_t from = std::min(close + 1, line_.size());
        moveAfterComma(std::min(line_.find(',', from), line_.size()));
        return text;
    }

    // `end` is the position of the column's "," or the line's end.
    void moveAfterComma(std::size_t end) {
        more_ = end < line_.size();
        position_ = more_ ? end + 1 : line_.size();
    }

    std::string_view line_;
    std::size_t position_ = 0;
    bool more_;
};

// The number a column begins with after its leading blanks: an optional
// sign, digits, a point and digits, at least one digit; 0 otherwise.
double leadingDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t start = i;
    const auto skipDigits = [&] {
        const std::size_t first = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > first;
    };
    bool digits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits = skipDigits() || digits;
    }
    if (!digits) return 0.0;
    double value = 0.0;
    std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
    return negative ? -value : value;
}

// Stores the number of the column's first `width` bytes, unless it is too
// wide for the field: this import reports no overflow, so the field stays
// blank then.
void storeNumber(WorkArea& area, const FieldRef& field, std::string_view raw) {
    const Number value{leadingDecimal(raw.substr(0, static_cast<std::size_t>(field.width))),
                       kNoWidth, field.decimals};
    const std::string text = formatNumber(value, field.width, field.decimals);
    if (text.find('*') == std::string::npos) area.setNumber(field, value);
}

void fillRecord(WorkArea& area, const std::vector<FieldRef>& fields, std::string_view line) {
    Columns columns(line);
    for (const FieldRef& field : fields) {
        if (field.numeric) {
            const auto raw = columns.nextRaw();
            if (!raw) return;  // the rest of the record stays blank
            storeNumber(area, field, *raw);
        } else {
            const auto text = columns.nextText();
            if (!text) return;
            area.setText(field, text->substr(0, static_cast<std::size_t>(field.width)));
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

void appendFromDelimited(WorkArea& area, std::string_view fileName) {
    area.table();  // an area without a table is reported there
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
