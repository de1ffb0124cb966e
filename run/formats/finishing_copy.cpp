// The finishing copy: the capture file without its leading line break, with
// the replacements of the output's kind after its first 10 bytes and without
// the blanks at the very end of the last, short block read.
#include "run/formats/finishing_copy.h"

#include <cerrno>

#include "platform/files.h"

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

std::string replaced(std::string_view block, Replacements replacements) {
    std::string out;
    out.reserve(block.size() + 16);
    for (char c : block) {
        if (c == kEndOfFile) {
            if (replacements == Replacements::Gps) out += "\r\n";
        } else if (c != '&' || replacements != Replacements::Overlay) {
            out += c;
        }
    }
    return out;
}

}  // namespace

Status finishCapture(FileSystem& files, std::string_view output, Replacements replacements,
                     std::string_view source) {
    FileHandle file;
    if (const Status opened = openFile(files, source, file); !opened.ok() && opened.errorNumber() != ENOENT) {
        return opened;
    }
    BufferedReader in(file);
    ReplacingFile out(files, output);

    char head[kHeadSize];
    const std::size_t headRead = in.read(head, kHeadSize);
    const std::string_view rest = withoutLeadingBreak(std::string_view(head, headRead));
    if (headRead < kHeadSize) {
        out.write(withoutTrailingBlanks(rest));
        return out.commit();
    }
    out.write(rest);

    char block[kBlockSize];
    for (;;) {
        const std::size_t got = in.read(block, kBlockSize);
        const std::string body = replaced(std::string_view(block, got), replacements);
        if (got < kBlockSize) {
            out.write(withoutTrailingBlanks(body));
            return out.commit();
        }
        out.write(body);
    }
}

}  // namespace norvel
