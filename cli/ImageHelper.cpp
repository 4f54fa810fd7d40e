// The picture commands run in a program of their own, cmc7-imagens, so
// that the other commands never load the picture libraries: the tool starts
// with the engine alone, and still speaks Portuguese when the system grants
// it little memory.
#include "Commands.h"
#include "ImageCommands.h"

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {

int RunImageCommand(const std::string& command, const std::vector<std::string>& args)
{
    // Beside the tool in the build tree; under libexec once installed.
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    std::string dir = ".";
    if (n > 0) {
        self.resize(static_cast<std::size_t>(n));
        const std::size_t slash = self.rfind('/');
        dir = slash == std::string::npos ? "." : self.substr(0, slash);
    }
    std::vector<std::string> words{"", command};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    int error = ENOENT;
    for (const std::string& candidate : {dir + "/cmc7-imagens", dir + "/../libexec/cmc7/cmc7-imagens"}) {
        words[0] = candidate;
        argv[0] = words[0].data();
        ::execv(candidate.c_str(), argv.data());
        if (errno != ENOENT) {
            error = errno;
        }
    }
    Complain(command + ": o programa auxiliar cmc7-imagens não pôde ser executado: " + ErrnoText(error));
    return kExitError;
}

} // namespace cli
