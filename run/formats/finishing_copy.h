// The finishing copy: turns a capture file into an output file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/channel.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "run/formats/capture.h"

namespace norvel {

// What the copy replaces in the body (everything after the first 10 bytes).
enum class Replacements {
    Standard,  // every byte 26 removed
    Overlay,   // every byte 26 removed, then every "&" removed
    Gps,       // every byte 26 replaced by CR LF
};

// The finishing copy of the bytes handed to it, in the order of the
// capture file: the leading line break of its first 10 bytes dropped, the
// replacements made in the body, read as blocks of 512 bytes, and the
// blanks at the very end of the last, short block dropped. The output is
// written beside its place and put there by finish(), so it is never left
// half-written; a copy never finished leaves the output as it was.
class FinishingCopy {
public:
    FinishingCopy(FileSystem& files, std::string_view output, Replacements replacements);

    void add(std::string_view bytes);
    // Writes what is left and puts the output in its place. A failure names
    // the file and the reason.
    Status finish();
    // finish() in two steps: end() writes what is left (nothing can be
    // added after it) and has the disk start on it; commit() puts the
    // output in its place, and may come much later.
    void end();
    Status commit();
    // The first failure so far (a write that failed).
    const Status& status() const { return out_.status(); }

private:
    void addBody(std::string_view bytes);
    void writeReplaced(std::string_view bytes);

    ReplacingFile out_;
    Replacements replacements_;
    std::string head_;   // the first bytes, until there are 10
    bool headDone_ = false;
    std::string block_;  // the body's block that is not yet full
    bool ended_ = false;
};

// Copies the capture file to the output, replacing a file of that name, as
// a FinishingCopy of its bytes. `source` is where the capture file's bytes
// are (its version being written while it is still open); a failure names
// the capture file. A source that cannot be opened for a reason other than
// being missing, or a read that fails, is a failure and makes no output.
Status finishCapture(FileSystem& files, std::string_view output, Replacements replacements,
                     std::string_view source = kCaptureFile);
// The same copy, fed with the whole capture file but not yet finished; the
// status is the source's failure to open, if any (no copy then).
Status copyCapture(FileSystem& files, std::string_view output, Replacements replacements,
                   std::unique_ptr<FinishingCopy>& copy, std::string_view source = kCaptureFile);

// A capture whose output is finished while its lines are printed: every
// captured line goes at once through a FinishingCopy into the output. Such an
// output is never read back from a capture file, so its lines are not written
// to one: "temp.txt" is erased, so that no earlier capture is taken for this
// one, and stays away until the next capture ends. The output takes its
// place only through copy().finish() (or through the copy that release()
// hands on).
class FollowedCapture {
public:
    FollowedCapture(Channel& channel, std::string_view output, Replacements replacements);
    ~FollowedCapture();  // the channel stops handing on its lines
    FollowedCapture(const FollowedCapture&) = delete;
    FollowedCapture& operator=(const FollowedCapture&) = delete;

    FinishingCopy& copy() { return *copy_; }
    // The copy, for finishing elsewhere; the channel stops handing it lines.
    std::unique_ptr<FinishingCopy> release();

private:
    Channel& channel_;
    std::unique_ptr<FinishingCopy> copy_;
};

}  // namespace norvel
