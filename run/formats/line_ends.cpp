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

// An edited block: at most twice the bytes read, held without allocating.
struct EditedBlock {
    char bytes[2 * kBlockSize];
    std::size_t size = 0;
    std::string_view view() const { return std::string_view(bytes, size); }
};

// afterCr: the block before ended with CR, so a LF that begins this block
// already has its CR.
void withCrBeforeLf(std::string_view block, bool afterCr, EditedBlock& out) {
    out.size = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\n' && !(i == 0 && afterCr)) out.bytes[out.size++] = '\r';
        out.bytes[out.size++] = block[i];
    }
}

// Each pair CR CR, taken from the left without overlapping, becomes one CR.
void withCrPairsJoined(std::string_view bytes, EditedBlock& out) {
    out.size = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.bytes[out.size++] = bytes[i];
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\r') ++i;
    }
}

// The normalised copy of what the handle reads (nothing, for a handle
// that could not be opened) into a new version of the destination, put in
// its place only when the whole source was read and written. A read that
// fails is kept in `readFailure`, and the destination is not replaced.
Status copyNormalised(FileSystem& files, FileHandle& file, std::string_view destination,
                      Status& readFailure) {
    ReplacingFile out(files, destination);
    if (!out.isOpen()) return out.status();
    BufferedReader in(files, file);

    char block[kBlockSize];
    EditedBlock withCr;
    EditedBlock edited;
    bool afterCr = false;
    for (;;) {
        std::size_t got = 0;
        if (readFailure = in.read(block, kBlockSize, got); !readFailure.ok()) return readFailure;
        const std::string_view read(block, got);
        withCrBeforeLf(read, afterCr, withCr);
        withCrPairsJoined(withCr.view(), edited);
        if (got < kBlockSize) {
            out.write(withoutTrailingBlanks(edited.view()));
            break;
        }
        out.write(edited.view());
        afterCr = read.back() == '\r';
    }
    return out.commit();
}

}  // namespace

// A destination that could not be made is removed, so that no copy of an
// earlier source is read in its place; a failure to remove it adds nothing
// to the failure that is reported.
Status normaliseLineEnds(FileSystem& files, std::string_view source, std::string_view destination,
                         Status* unopenedSource) {
    const auto failed = [&](const Status& failure) {
        (void)eraseFile(files, destination);
        return failure;
    };
    FileHandle file;
    const Status opened = openFile(files, source, file);
    if (!opened.ok() && opened.errorNumber() != ENOENT) {
        if (!unopenedSource) return failed(opened);
        *unopenedSource = opened;  // copied as a missing source is
    }
    Status readFailure;
    Status copied = copyNormalised(files, file, destination, readFailure);
    if (!readFailure.ok()) {
        if (!unopenedSource) return failed(readFailure);
        // Taken as missing, as a source that cannot be opened is: the copy
        // is made anew from nothing, and why is kept.
        *unopenedSource = readFailure;
        FileHandle none;
        copied = copyNormalised(files, none, destination, readFailure);
    }
    return copied.ok() ? copied : failed(copied);
}

}  // namespace norvel
