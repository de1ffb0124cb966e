// The line-end normalising copy, block by block: every LF becomes CR LF,
// then every CR CR becomes CR; a CR that ends one block and the LF that
// begins the next make one CR LF.
#include "run/formats/line_ends.h"

#include <cerrno>
#include <string>

#include "platform/files.h"

namespace norvel {

namespace {

constexpr std::size_t kBlockSize = 100;

std::string_view withoutTrailingBlanks(std::string_view bytes) {
    const auto last = bytes.find_last_not_of(' ');
    return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// afterCr: the block before ended with CR, so a LF that begins this block
// already has its CR.
std::string withCrBeforeLf(std::string_view block, bool afterCr) {
    std::string out;
    out.reserve(block.size() * 2);
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\n' && !(i == 0 && afterCr)) out += '\r';
        out += block[i];
    }
    return out;
}

// Each pair CR CR, taken from the left without overlapping, becomes one CR.
std::string withCrPairsJoined(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\r') ++i;
    }
    return out;
}

}  // namespace

Status normaliseLineEnds(FileSystem& files, std::string_view source, std::string_view destination) {
    FileHandle file;
    const Status opened = openFile(files, source, file);
    if (!opened.ok() && opened.errorNumber() != ENOENT) {
        eraseFile(files, destination);
        return opened;
    }
    ReplacingFile out(files, destination);
    if (!out.isOpen()) {
        eraseFile(files, destination);
        return out.status();
    }
    BufferedReader in(file);

    char block[kBlockSize];
    bool afterCr = false;
    for (;;) {
        const std::size_t got = in.read(block, kBlockSize);
        const std::string_view read(block, got);
        const std::string edited = withCrPairsJoined(withCrBeforeLf(read, afterCr));
        if (got < kBlockSize) {
            out.write(withoutTrailingBlanks(edited));
            break;
        }
        out.write(edited);
        afterCr = read.back() == '\r';
    }
    const Status committed = out.commit();
    if (!committed.ok()) eraseFile(files, destination);
    return committed;
}

}  // namespace norvel
