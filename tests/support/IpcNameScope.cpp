// Linked into every test binary: the engine's fixed channel name ("Taliven_Debug") and the tests'
// own names are kept apart from every other run's.
#include "tests/support/IpcNameScope.h"

#include "platform/ipc/Ipc.h"

#include <unistd.h>

namespace taliven::testing {

const std::string& IpcNameScope()
{
    static const std::string scope = [] {
        std::string made = "test" + std::to_string(getpid()) + "-";
        ipc::SetNameScope(made);
        return made;
    }();
    return scope;
}

std::string SystemIpcName(const std::string& name)
{
    return "/taliven-" + std::to_string(geteuid()) + "-" + IpcNameScope() + name;
}

namespace {
[[maybe_unused]] const std::string& scopeAtStart = IpcNameScope();
}  // namespace

}  // namespace taliven::testing
