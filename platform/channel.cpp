// The text channel: each printed line is assembled whole, then shown on the
// console and gathered for the capture file, which takes the lines in large
// writes.
#include "platform/channel.h"

namespace norvel {

namespace {

// Pending lines go to the capture file only once they reach 64 KiB, so most printed lines cost
// just an append.
constexpr std::size_t kCaptureChunk = 64 * 1024;

// ".txt" is added to a name whose last part has no ".".
std::string captureFileName(std::string_view name) {
    // Only the part after the last "/" is checked: "out.d/report" becomes "out.d/report.txt",
    // while "report.v2" stays as it is.
    const auto separator = name.rfind('/');
    const auto lastPart = separator == std::string_view::npos ? name : name.substr(separator + 1);
    std::string fileName(name);
    if (lastPart.find('.') == std::string_view::npos) fileName += ".txt";
    return fileName;
}

}  // namespace

Channel::Channel(Console& console, FileSystem& files) : console_(console), files_(files) {}

Channel::~Channel() = default;

void Channel::printLine(std::initializer_list<std::string_view> values) {
    // The reused buffer starts with the line break that precedes each line: {"a", "b"} gives "\na
    // b", and an empty list gives "\n".
    line_.assign(1, '\n');
    bool first = true;
    for (std::string_view value : values) {
        if (!first) line_ += ' ';
        line_.append(value);
        first = false;
    }
    writeLine(line_);
}

void Channel::printLine(std::string_view value) { printLine({value}); }

void Channel::writeLine(const std::string& line) {
    if (consoleOutput_) console_.write(line);
    if (!capture_) return;
    // A follower takes the line even with no capture file open, and the line is not added to
    // pending_.
    if (follower_) {
        follower_(line);
        return;
    }
    // A capture file that could not be created drops its lines here; openCaptureFile already
    // recorded that failure.
    if (!captureFile_ || !captureFile_->isOpen()) return;
    pending_.append(line);
    if (pending_.size() >= kCaptureChunk) flushCapture();
}

// Lines that cannot be written are remembered, so that an output made from
// this capture file is not taken for complete.
void Channel::flushCapture() {
    if (pending_.empty()) return;
    if (captureFile_) {
        captureFile_->write(pending_);
        captureFile_->writeGathered();
        // The file's status after both calls is checked, so a failure in either one is kept.
        rememberFailure(captureFile_->status());
    }
    // Cleared even after a failed write, so those lines are not tried again; the failure stays in
    // failed_.
    pending_.clear();
}

void Channel::rememberFailure(Status status) {
    if (status.ok()) return;
    // operator[] adds an ok entry for a new name; only the first failure is kept.
    Status& first = failed_[captureName_];
    if (first.ok()) first = std::move(status);
}

void Channel::closeCaptureFile() {
    flushCapture();
    if (!captureFile_) return;
    if (captureFile_->isOpen()) {
        // An Output waits for its bytes to reach the disk before it takes its place; a Working
        // file does not.
        rememberFailure(captureFile_->commit(captureKind_ == CaptureFile::Output
                                                 ? ReplacingFile::Commit::Flushed
                                                 : ReplacingFile::Commit::Unflushed));
    }
    // capture_ is left as it is, so capture stays on for the next file.
    captureFile_.reset();
}

void Channel::openCaptureFile(std::string_view name, CaptureFile kind) {
    // The earlier file takes its place before the new one starts, even under the same name.
    closeCaptureFile();
    if (name.empty()) {
        capture_ = false;
        return;
    }
    captureName_ = captureFileName(name);
    captureKind_ = kind;
    captureFile_ = std::make_unique<ReplacingFile>(files_, captureName_);
    // Assigning here, not calling rememberFailure, replaces any earlier failure under this name
    // with the new file's creation status. capture_ is not turned on; setCapture does that.
    failed_[captureName_] = captureFile_->status();
}

void Channel::dropCaptureFile() {
    // Pending lines are thrown away, not written, since the file is discarded; its entry in
    // failed_ stays.
    pending_.clear();
    if (captureFile_) captureFile_->discard();
    captureFile_.reset();
    capture_ = false;
}

std::string Channel::captureFileOnDisk(std::string_view name) {
    const std::string file = captureFileName(name);
    if (!captureFile_ || file != captureName_ || !captureFile_->isOpen()) return file;
    flushCapture();
    return captureFile_->temporaryName();
}

bool Channel::captureFailed(std::string_view name) { return !captureStatus(name).ok(); }

Status Channel::captureStatus(std::string_view name) {
    const std::string file = captureFileName(name);
    // Only the open file is flushed first, so its pending write failures are counted.
    if (file == captureName_) flushCapture();
    const auto found = failed_.find(file);
    // A name that was never opened reports an ok Status.
    return found == failed_.end() ? Status() : found->second;
}

void Channel::setCapture(bool on) { capture_ = on; }

void Channel::followCapture(std::function<void(std::string_view bytes)> follower) {
    follower_ = std::move(follower);
}

bool Channel::captureOn() const { return capture_; }

void Channel::setConsoleOutput(bool on) { consoleOutput_ = on; }

bool Channel::consoleOutput() const { return consoleOutput_; }

void Channel::clearScreen() { console_.clearScreen(); }

void Channel::clearRegion(int row, int column) { console_.clearRegion(row, column); }

Console& Channel::console() { return console_; }

FileSystem& Channel::files() { return files_; }

}  // namespace norvel
