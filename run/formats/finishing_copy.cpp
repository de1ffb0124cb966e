// The finishing copy: the capture file without its leading line break, with
// the replacements of the output's kind after its first 10 bytes and without
// the blanks at the very end of the last, short block read.
#include "run/formats/finishing_copy.h"

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace norvel {

namespace {

constexpr std::size_t kHeadSize = 10;
constexpr std::size_t kBlockSize = 512;
constexpr char kEndOfFile = 26;

std::string_view withoutTrailingBlanks(std::string_view bytes) {
    const auto last = bytes.find_last_not_of(' ');
    return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view withoutLeadingBreak(std::string_view head) {
    if (head.starts_with("\n")) return head.substr(1);
    if (head.starts_with("\r\n")) return head.substr(2);
    return head;
}

// Where the next byte that a replacement touches lies, from `from` on.
std::size_t nextReplaced(std::string_view bytes, std::size_t from, Replacements replacements) {
    if (replacements != Replacements::Overlay) {
        const void* found = std::memchr(bytes.data() + from, kEndOfFile, bytes.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                     : bytes.size();
    }
    for (std::size_t at = from; at < bytes.size(); ++at) {
        if (bytes[at] == kEndOfFile || bytes[at] == '&') return at;
    }
    return bytes.size();
}

// The bytes with the replacements made, handed to `write` piece by piece.
template <typename Write>
void replaced(std::string_view bytes, Replacements replacements, Write write) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = nextReplaced(bytes, start, replacements);
        if (at > start) write(bytes.substr(start, at - start));
        if (at == bytes.size()) return;
        if (bytes[at] == kEndOfFile && replacements == Replacements::Gps) write("\r\n");
        start = at + 1;
    }
}

}  // namespace

FinishingCopy::FinishingCopy(FileSystem& files, std::string_view output, Replacements replacements)
    : out_(files, output), replacements_(replacements) {}

void FinishingCopy::add(std::string_view bytes) {
    if (!headDone_) {
        const std::size_t take = std::min(kHeadSize - head_.size(), bytes.size());
        head_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (head_.size() < kHeadSize) return;
        out_.write(withoutLeadingBreak(head_));
        headDone_ = true;
    }
    addBody(bytes);
}

// Full blocks are written whole, as replaced; a block that is not yet full
// waits, since the last block loses its trailing blanks.
void FinishingCopy::addBody(std::string_view bytes) {
    if (!block_.empty()) {
        const std::size_t take = std::min(kBlockSize - block_.size(), bytes.size());
        block_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (block_.size() < kBlockSize) return;
        writeReplaced(block_);
        block_.clear();
    }
    const std::size_t whole = bytes.size() - bytes.size() % kBlockSize;
    writeReplaced(bytes.substr(0, whole));
    block_.assign(bytes.substr(whole));
}

void FinishingCopy::writeReplaced(std::string_view bytes) {
    replaced(bytes, replacements_, [&](std::string_view piece) { out_.write(piece); });
}

Status FinishingCopy::finish() {
    end();
    return commit();
}

void FinishingCopy::end() {
    if (ended_) return;
    ended_ = true;
    if (!headDone_) {
        out_.write(withoutTrailingBlanks(withoutLeadingBreak(head_)));
    } else {
        std::string last;
        replaced(block_, replacements_, [&](std::string_view piece) { last.append(piece); });
        out_.write(withoutTrailingBlanks(last));
    }
    std::string().swap(head_);
    std::string().swap(block_);
    out_.finishWriting();
}

Status FinishingCopy::commit() {
    end();
    return out_.commit();
}

Status copyCapture(FileSystem& files, std::string_view output, Replacements replacements,
                   std::unique_ptr<FinishingCopy>& copy, std::string_view source) {
    // The capture file still being written is read where it lies (beside
    // its place, or beside the file a link leads to); a message names the
    // capture file the user knows.
    const auto named = [](const Status& failure) {
        return Status::failure(failure.errorNumber(), failure.action(), kCaptureFile, failure.reason());
    };
    FileHandle file;
    if (const Status opened = openFile(files, source, file); !opened.ok() && opened.errorNumber() != ENOENT) {
        return named(opened);
    }
    copy = std::make_unique<FinishingCopy>(files, output, replacements);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        std::size_t got = 0;
        if (const Status read = readFile(files, file, chunk.data(), chunk.size(), got); !read.ok()) {
            // The copy so far is no output: it goes, and the output stays as it was.
            copy.reset();
            return Status::problem(ErrorCode::CannotWriteOutput,
                                   "cannot write " + inQuotes(output) + ": " + named(read).toString());
        }
        copy->add(std::string_view(chunk).substr(0, got));
        if (got < chunk.size()) break;  // the end
    }
    return {};
}

Status finishCapture(FileSystem& files, std::string_view output, Replacements replacements,
                     std::string_view source) {
    std::unique_ptr<FinishingCopy> copy;
    if (const Status copied = copyCapture(files, output, replacements, copy, source); !copied.ok()) {
        return copied;
    }
    return copy->finish();
}

FollowedCapture::FollowedCapture(Channel& channel, std::string_view output,
                                 Replacements replacements)
    : channel_(channel),
      copy_(std::make_unique<FinishingCopy>(channel.files(), output, replacements)) {
    // A capture file left by an earlier capture is not read again; one that
    // cannot be removed is harmless, as this output never reads it. Any
    // capture still open is ended first, so that it does not take the
    // name again.
    channel_.openCaptureFile("");
    (void)eraseFile(channel_.files(), kCaptureFile);
    channel_.followCapture([copy = copy_.get()](std::string_view bytes) { copy->add(bytes); });
    channel_.setCapture(true);
}

FollowedCapture::~FollowedCapture() { channel_.followCapture(nullptr); }

std::unique_ptr<FinishingCopy> FollowedCapture::release() {
    channel_.followCapture(nullptr);
    return std::move(copy_);
}

}  // namespace norvel
