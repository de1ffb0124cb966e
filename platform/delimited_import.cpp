// Comma-separated import: lines of a text file split into columns and taken
// into the fields of a table.
#include "platform/delimited_import.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/import_lines.h"
#include "platform/number.h"

namespace norvel {

namespace {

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

// Stores the number of the column's first `width` bytes, unless it is too
// wide for the field: this import reports no overflow, so the field stays
// blank then.
void storeNumber(WorkArea& area, const FieldRef& field, std::string_view raw) {
    const Number value{
        parseNumber(raw.substr(0, static_cast<std::size_t>(field.width)), NumberForm::Decimal).value,
        kNoWidth, field.decimals};
    const std::string text = formatNumber(value, field.width, field.decimals);
    if (text.find('*') == std::string::npos) area.setNumber(field, value);
}

void fillRecord(WorkArea& area, const std::vector<FieldRef>& fields, std::string_view line) {
    Columns columns(line);
    for (const FieldRef& field : fields) {
        if (!field.readable()) {
            if (!columns.nextRaw()) return;  // its column is passed over
            continue;
        }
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

}  // namespace

void appendFromDelimited(WorkArea& area, std::string_view fileName) {
    appendImportedLines(area, fileName, [&](const std::vector<FieldRef>& fields, std::string_view line) {
        fillRecord(area, fields, line);
    });
}

}  // namespace norvel
