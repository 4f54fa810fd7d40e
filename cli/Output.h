// Buffered standard output.  A reader that goes away (a closed pipe) ends
// the tool quietly with status 141, as a shell reports a broken pipe.
#pragma once

#include <string>
#include <string_view>

namespace cli {

constexpr int kExitBrokenPipe = 141;

class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(std::string_view bytes);
    void Flush();

private:
    int fd_;
    std::string buffer_;
};

// Writes everything or ends the tool: quietly on a broken pipe, with a
// message and status 2 on any other error.
void WriteFully(int fd, std::string_view bytes);

} // namespace cli
