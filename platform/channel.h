// The text channel: printed lines go to the console and, while capture is
// on, to the capture file, each preceded by a line break.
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
    explicit Channel(Console& console, FileSystem& files = systemFiles());
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // A line break, then the values joined by one blank. Each write reaches
    // the capture file at once.
    void printLine(std::initializer_list<std::string_view> values = {});
    void printLine(std::string_view value);

    // Closes the open capture file, then creates (or truncates) the named
    // one; ".txt" is added when the name has no "." after its last path
    // separator. An empty name only closes the capture file and ends capture.
    void openCaptureFile(std::string_view name);
    void setCapture(bool on);
    bool captureOn() const;
    // Whether the capture file of that name (".txt" added as above) could
    // not be created, or a line could not be written to it, since it was
    // last opened.
    bool captureFailed(std::string_view name) const;
    // The first failure of that capture file since it was last opened.
    Status captureStatus(std::string_view name) const;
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
    Console& console_;
    FileSystem& files_;
    FileHandle captureFile_;  // closed when the channel goes
    std::string captureName_;
    std::map<std::string, Status, std::less<>> failed_;  // by capture file name
    bool capture_ = false;
    bool consoleOutput_ = true;
    std::string line_;  // reused line buffer
    std::function<void(std::string_view)> follower_;
};

}  // namespace norvel
