#include "platform/import_lines.h"

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace norvel {

namespace {

// Reads a file line by line as a fixed-size line buffer would: a line ends
// after its line feed or when the buffer is full, whichever comes first.
class LineReader {
public:
    LineReader(FileSystem& files, std::string_view fileName, std::size_t maxLineBytes)
        : files_(files), opened_(openFile(files, fileName, file_)), maxLineBytes_(maxLineBytes) {}

    const Status& opened() const { return opened_; }
    // A read that failed: the lines given before it are not the whole file.
    const Status& readFailure() const { return readFailure_; }

    // The next line with its line end; false when the file is used up or a
    // read failed.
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
        if (!readFailure_.ok()) line.clear();  // a line cut short by the failure
        return !line.empty();
    }

private:
    bool refill() {
        static constexpr std::size_t kBlockSize = 64 * 1024;
        position_ = 0;
        block_.clear();
        if (ended_ || !readFailure_.ok()) return false;
        block_.resize(kBlockSize);
        std::size_t got = 0;
        readFailure_ = readFile(files_, file_, block_.data(), kBlockSize, got);
        block_.resize(got);
        if (got < kBlockSize) ended_ = true;  // fewer only at the end (or on a failure)
        return !block_.empty() && readFailure_.ok();
    }

    FileSystem& files_;
    FileHandle file_;
    Status opened_;
    Status readFailure_;
    std::size_t maxLineBytes_;
    std::string block_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty()) {
        const char last = line.back();
        if (last != '\r' && last != '\n' && last != '\x1a') break;
        line.remove_suffix(1);
    }
    return line;
}

std::vector<FieldRef> fieldsInOrder(const WorkArea& area) {
    std::vector<FieldRef> fields;
    for (int position = 1; position <= area.fieldCount(); ++position) {
        if (auto field = area.fieldAt(position)) fields.push_back(*field);
    }
    return fields;
}

}  // namespace

void appendImportedLines(WorkArea& area, std::string_view fileName, const LineFill& fill,
                         const LineKept& kept) {
    area.table();  // an area without a table ends the run there
    const std::vector<FieldRef> fields = fieldsInOrder(area);
    std::size_t bufferSize = 1024;
    for (const FieldRef& field : fields) bufferSize += static_cast<std::size_t>(field.width) + 2;

    LineReader reader(area.files(), fileName, bufferSize - 1);
    if (!reader.opened().ok() && reader.opened().errorNumber() != ENOENT) {
        // A missing file adds nothing; one that is there but cannot be read
        // would otherwise pass for a file without lines.
        reportFatal(area.errors(), ErrorCode::CannotReadFile,
                    "cannot import \"" + std::string(fileName) + "\": " + reader.opened().reason(),
                    std::string(fileName));
    }
    // A read that fails is no end of the file: the lines after it would be
    // missing from the table without a word.
    const auto endOnFailedRead = [&](const LineReader& read) {
        if (read.readFailure().ok()) return;
        reportFatal(area.errors(), ErrorCode::CannotReadFile, read.readFailure().toString(),
                    std::string(fileName));
    };
    // The lines are counted first, so that the records are made room for
    // once instead of growing (and being moved) while they are appended.
    {
        LineReader counter(area.files(), fileName, bufferSize - 1);
        std::string counted;
        long lines = 0;
        while (counter.next(counted)) {
            if (!kept || kept(withoutLineEnd(counted))) ++lines;
        }
        endOnFailedRead(counter);
        area.table().reserveRecords(lines);
    }
    std::string line;
    while (reader.next(line)) {
        const std::string_view text = withoutLineEnd(line);
        if (kept && !kept(text)) continue;
        area.appendBlank();
        fill(fields, text);
    }
    endOnFailedRead(reader);
}

}  // namespace norvel
