#include "platform/os/OsServices.h"

#include "platform/os/FileSystem.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace taliven::os {

namespace {

std::string urlOpener = "xdg-open";
// Openers started earlier; reaped without waiting so that none is left as a zombie for long.
std::vector<pid_t> openers;

void ReapOpeners()
{
    openers.erase(std::remove_if(openers.begin(), openers.end(),
                                 [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                  openers.end());
}

} // namespace

bool SpawnUrlOpener(const std::string& url)
{
    ReapOpeners();
    std::string program = urlOpener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return true;
    }
    openers.push_back(pid);
    return false;
}

void SetUrlOpener(const std::string& program)
{
    urlOpener = program;
}

LibraryHandle LoadLibrary(const std::string& path)
{
    const std::string native = NativePathOf(path);
    // dlopen of "" would hand out the program itself.
    if (native.empty()) {
        return nullptr;
    }
    if (LibraryHandle library = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        return library;
    }
    // Game files are named as on a system that ignores letter case.
    const std::string resolved = ResolveFileName(path);
    return resolved.empty() ? nullptr : dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(LibraryHandle library, const std::string& name)
{
    return library ? dlsym(library, name.c_str()) : nullptr;
}

void FreeLibrary(LibraryHandle library)
{
    if (library) {
        dlclose(library);
    }
}

void WriteConsole(const std::string& utf8Text)
{
    std::fwrite(utf8Text.data(), 1, utf8Text.size(), stdout);
    std::fflush(stdout);
}

void WriteDiagnostic(const std::string& utf8Line)
{
    std::fprintf(stderr, "%s\n", utf8Line.c_str());
}

} // namespace taliven::os
