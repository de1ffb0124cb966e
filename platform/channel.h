// The text channel: printed lines go to the console and, while capture is
// on, to the capture file, each preceded by a line break. The capture file
// is written beside its place under a temporary name and put in its place
// when it is closed, so that a file of its name is always its earlier
// version or the whole new one. It gets its lines in large writes: every
// line printed is in the file once it is closed, and in its temporary
// version whenever flushCapture() or a capture check asks for it.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"

namespace norvel {

class Channel {
public:
    // The capture file is created and written through `files`.
    Channel(Console& console, FileSystem& files);
    ~Channel();  // an open capture file is dropped: an earlier file stays
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // A line break, then the values joined by one blank.
    void printLine(std::initializer_list<std::string_view> values = {});
    void printLine(std::string_view value);

    // Whether closing a capture file waits until its bytes are on the disk
    // before it takes its place: an output does; a working file that the
    // program reads back and makes anew in every run need not.
    enum class CaptureFile { Output, Working };

    // Closes the open capture file, putting it in its place, then begins
    // the named one; ".txt" is added when the name has no "." after its last
    // path separator. An empty name only closes the capture file and ends
    // capture.
    void openCaptureFile(std::string_view name, CaptureFile kind = CaptureFile::Output);
    // Closes the open capture file without putting it in its place (an
    // earlier file of its name stays) and ends capture.
    void dropCaptureFile();
    // The file that holds the lines of the capture file of that name, for a
    // reader: while it is open, its temporary version, with every line
    // printed so far written into it; otherwise the name itself (".txt"
    // added as above).
    std::string captureFileOnDisk(std::string_view name);
    void setCapture(bool on);
    bool captureOn() const;
    // Writes every line printed so far into the open capture file, for a
    // reader of the file while it is still open.
    void flushCapture();
    // Whether the capture file of that name (".txt" added as above) could
    // not be created, or a line could not be written to it or the system
    // reported an error at closing it, since it was last opened; an open one
    // gets its lines first.
    bool captureFailed(std::string_view name);
    // The first failure of that capture file since it was last opened.
    Status captureStatus(std::string_view name);
    // While one is set and capture is on, every captured line goes to
    // `follower`, byte for byte, instead of to a capture file; nullptr stops it.
    void followCapture(std::function<void(std::string_view bytes)> follower);
    void setConsoleOutput(bool on);
    bool consoleOutput() const;

    void clearScreen();
    void clearRegion(int row, int column);

    Console& console();
    FileSystem& files();

private:
    void writeLine(const std::string& line);
    // Keeps the first failure of the open capture file.
    void rememberFailure(Status status);
    void closeCaptureFile();
    Console& console_;
    FileSystem& files_;
    std::unique_ptr<ReplacingFile> captureFile_;  // dropped when the channel goes
    CaptureFile captureKind_ = CaptureFile::Output;
    std::string captureName_;
    std::map<std::string, Status, std::less<>> failed_;  // by capture file name
    bool capture_ = false;
    bool consoleOutput_ = true;
    std::string line_;     // reused line buffer
    std::string pending_;  // lines not yet written to the capture file
    std::function<void(std::string_view)> follower_;
};

}  // namespace norvel
