// Start-up: the application, its one window Form1, and the event loop.
#include "Form1.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        // Name the program as it was started: installed, or from a build tree.
        std::fprintf(stderr,
                     "cmc7-janela: nenhuma tela gráfica disponível (DISPLAY não definido); "
                     "para rodar sem tela: xvfb-run %s\n",
                     argc > 0 && argv[0] != nullptr ? argv[0] : "cmc7-janela");
        return 1;
    }
    return RunApplication(argc, argv, [] {
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        return form;
    });
}
