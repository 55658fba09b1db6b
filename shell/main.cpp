// The launcher: --help and --version, the commands for the running program, and otherwise the
// program itself, loaded from its library. It links QtCore and QtDBus only, so a command bound to
// a key does not pay for loading and relocating the GUI libraries it never uses.
#include "CommandClient.h"
#include "CommandLine.h"
#include "WindowMain.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {
// The program's folder, from the kernel (no Qt application exists yet).
std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string file(path, size_t(n));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Next to the program (a build folder, a copied program) or where the package installs it.
void *loadWindowLibrary()
{
    const std::string folder = programFolder();
    std::string errors;
    for (const std::string &path : {folder + "/" QUILLON_WINDOW_LIBRARY,
                                    folder + "/" QUILLON_PRIVATE_LIBDIR "/" QUILLON_WINDOW_LIBRARY}) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Symbols bound when first called, as for the libraries the program itself links.
        if (void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL))
            return library;
        errors = dlerror();
        break;
    }
    std::fprintf(stderr, "quillon: cannot load %s: %s\n", QUILLON_WINDOW_LIBRARY,
                 errors.empty() ? "not found next to the program nor in " QUILLON_PRIVATE_LIBDIR : errors.c_str());
    return nullptr;
}
} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<QString> text = CommandLine::informationRequested(argc, argv)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }

    // A command for the running program: a plain D-Bus client that builds nothing of the window.
    if (CommandClient::isClient(argc, argv)) {
        QCommandLineParser parser;
        CommandClient::addOptions(parser);
        const int code = CommandClient::run(parser, argc, argv);
        // Qt's D-Bus thread may still be taking a message of the bus daemon apart while the
        // static destructors run, after Qt's type registry is gone ("Trying to construct an
        // instance of an invalid type" on standard error). Nothing is left to clean up.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }

    void *library = loadWindowLibrary();
    if (!library)
        return 1;
    auto *start = reinterpret_cast<decltype(&quillon_window_main)>(dlsym(library, QUILLON_WINDOW_ENTRY));
    if (!start) {
        std::fprintf(stderr, "quillon: %s has no %s\n", QUILLON_WINDOW_LIBRARY, QUILLON_WINDOW_ENTRY);
        return 1;
    }
    // Never unloaded: its objects' destructors run at exit.
    return start(argc, argv);
}
