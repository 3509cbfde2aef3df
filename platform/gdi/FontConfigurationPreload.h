#pragma once

#include <thread>

namespace taliven {

// Reads the system's font configuration on a thread of its own while the window system starts,
// so that the first text does not wait for it after the window. The configuration is safe to
// read from several threads; the first font lookup simply finds it ready, or loads what is left.
// Joins when destroyed.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

private:
    std::thread thread;
};

} // namespace taliven
