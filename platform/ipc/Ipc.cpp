#include "platform/ipc/Ipc.h"

#include <cerrno>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace taliven::ipc {

struct Section {
    std::string name;
    int fd = -1;
    uint32_t size = 0;
    bool owner = false;
};

struct Event {
    std::string name;
    sem_t* semaphore = nullptr;
    bool owner = false;
};

namespace {

constexpr size_t kMaxNameLength = 200;

std::string& NameScope()
{
    static std::string scope;
    return scope;
}

// "/taliven-<uid>-<scope><name>", with any "/" of the name replaced; "" for an unusable name.
std::string SystemName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        return "";
    }
    std::string result = "/taliven-" + std::to_string(geteuid()) + "-" + NameScope() + name;
    for (size_t i = 1; i < result.size(); ++i) {
        if (result[i] == '/' || result[i] == '\0') {
            result[i] = '_';
        }
    }
    return result;
}

bool OwnedByUs(const struct stat& info)
{
    return info.st_uid == geteuid();
}

// Semaphores live as files in /dev/shm on Linux; where they do not, the check is skipped.
bool SemaphoreOwnedByUs(const std::string& systemName)
{
    struct stat info {};
    if (stat(("/dev/shm/sem." + systemName.substr(1)).c_str(), &info) != 0) {
        return true;
    }
    return OwnedByUs(info);
}

Section* OpenShared(const std::string& name, uint32_t size, bool create)
{
    const std::string systemName = SystemName(name);
    if (systemName.empty()) {
        return nullptr;
    }
    const int fd = shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    bool usable = fstat(fd, &info) == 0 && OwnedByUs(info);
    if (usable && create) {
        usable = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0;
    } else if (usable) {
        usable = info.st_size >= 0 && static_cast<uint64_t>(info.st_size) <= UINT32_MAX;
        size = static_cast<uint32_t>(info.st_size);
    }
    if (!usable) {
        close(fd);
        return nullptr;
    }
    return new Section{systemName, fd, size, create};
}

Event* OpenSemaphore(const std::string& name, bool create)
{
    const std::string systemName = SystemName(name);
    if (systemName.empty()) {
        return nullptr;
    }
    sem_t* semaphore = create ? sem_open(systemName.c_str(), O_CREAT, 0600, 0u) : sem_open(systemName.c_str(), 0);
    if (semaphore == SEM_FAILED) {
        return nullptr;
    }
    if (!SemaphoreOwnedByUs(systemName)) {
        sem_close(semaphore);
        return nullptr;
    }
    if (create) {
        // A stale event of a creator that died keeps its count: start unsignalled.
        while (sem_trywait(semaphore) == 0) {
        }
    }
    return new Event{systemName, semaphore, create};
}

} // namespace

Section* CreateSection(const std::string& name, uint32_t size)
{
    return size == 0 ? nullptr : OpenShared(name, size, true);
}

Section* OpenSection(const std::string& name)
{
    return OpenShared(name, 0, false);
}

uint32_t GetSectionSize(const Section* section)
{
    return section ? section->size : 0;
}

namespace {

// Checks the range against the section's size and the section's present size against its size.
Access CheckRange(const Section* section, uint32_t offset, uint32_t bytes)
{
    if (!section || uint64_t(offset) + bytes > section->size) {
        return Access::Failed;
    }
    struct stat info {};
    if (fstat(section->fd, &info) != 0) {
        return Access::Failed;
    }
    return static_cast<uint64_t>(info.st_size) < section->size ? Access::Shrunk : Access::Ok;
}

} // namespace

// Copies the range piece by piece with `copy` (pread or pwrite of `bytes - done` at `done`); a
// copy that moves nothing answers `stopped`.
template <typename Copy>
Access CopyRange(Section* section, uint32_t offset, uint32_t bytes, Access stopped, Copy copy)
{
    const Access checked = CheckRange(section, offset, bytes);
    if (checked != Access::Ok) {
        return checked;
    }
    uint32_t done = 0;
    while (done < bytes) {
        const ssize_t n = copy(done, off_t(offset) + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? stopped : Access::Failed;
        }
        done += uint32_t(n);
    }
    return Access::Ok;
}

Access ReadSection(Section* section, uint32_t offset, void* out, uint32_t bytes)
{
    // Reading nothing means the section was shrunk between the check and the copy.
    auto* to = static_cast<unsigned char*>(out);
    return CopyRange(section, offset, bytes, Access::Shrunk, [&](uint32_t done, off_t at) {
        return pread(section->fd, to + done, bytes - done, at);
    });
}

Access WriteSection(Section* section, uint32_t offset, const void* data, uint32_t bytes)
{
    // A write never faults: were the section shrunk after the check, it only grows it again.
    const auto* from = static_cast<const unsigned char*>(data);
    return CopyRange(section, offset, bytes, Access::Failed, [&](uint32_t done, off_t at) {
        return pwrite(section->fd, from + done, bytes - done, at);
    });
}

void CloseSection(Section* section)
{
    if (!section) {
        return;
    }
    close(section->fd);
    if (section->owner) {
        shm_unlink(section->name.c_str());
    }
    delete section;
}

Event* CreateEvent(const std::string& name)
{
    return OpenSemaphore(name, true);
}

Event* OpenEvent(const std::string& name)
{
    return OpenSemaphore(name, false);
}

bool SignalEvent(Event* event)
{
    if (!event) {
        return true;
    }
    int value = 0;
    if (sem_getvalue(event->semaphore, &value) == 0 && value > 0) {
        return false; // already signalled
    }
    return sem_post(event->semaphore) != 0;
}

bool TryWaitEvent(Event* event)
{
    if (!event) {
        return false;
    }
    while (sem_trywait(event->semaphore) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void CloseEvent(Event* event)
{
    if (!event) {
        return;
    }
    sem_close(event->semaphore);
    if (event->owner) {
        sem_unlink(event->name.c_str());
    }
    delete event;
}

void SetNameScope(const std::string& scope)
{
    NameScope() = scope;
}

} // namespace taliven::ipc
