// The text channel: printed lines go to the console and, while capture is
// on, to the capture file, each preceded by a line break. The capture file
// gets its lines in large writes: every line printed is in the file once it
// is closed, and whenever flushCapture() or a capture check asks for it.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"

namespace norvel {

class Channel {
public:
    // The capture file is created and written through `files`.
    Channel(Console& console, FileSystem& files);
    ~Channel();  // the capture file gets what it is still owed
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // A line break, then the values joined by one blank.
    void printLine(std::initializer_list<std::string_view> values = {});
    void printLine(std::string_view value);

    // Closes the open capture file, then creates (or truncates) the named
    // one; ".txt" is added when the name has no "." after its last path
    // separator. An empty name only closes the capture file and ends capture.
    void openCaptureFile(std::string_view name);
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
    FileHandle captureFile_;  // closed when the channel goes
    std::string captureName_;
    std::map<std::string, Status, std::less<>> failed_;  // by capture file name
    bool capture_ = false;
    bool consoleOutput_ = true;
    std::string line_;     // reused line buffer
    std::string pending_;  // lines not yet written to the capture file
    std::function<void(std::string_view)> follower_;
};

}  // namespace norvel
