/*
 * Turns a name into an opened source by trying a list of owned loaders. Open first takes the name
 * as given and, when that file opens, offers it to the loaders listing its extension and then to
 * all of them through Load; after that it tries the name with each listed extension appended. One
 * reader from the factory serves the whole search, and true means failure throughout.
 */
#include "sound/CSoundLoaders.h"

#include "base/CFileName.h"

namespace taliven {

namespace {

// Every attempt starts at the first byte: a loader that failed may have read any part of it.
bool LoadFromStart(ISoundLoader& loader, std::shared_ptr<ISound>& sound, const std::shared_ptr<CFile>& file)
{
    if (file->Seek(0, 0) != 0)
        return true;
    return loader.Load(sound, file);
}

} // namespace

CSoundLoaders::CSoundLoaders(CFileFactory* factory) : fileFactory(factory) {}

CSoundLoaders::~CSoundLoaders() = default;

void CSoundLoaders::GetExtensions(std::vector<std::string>&) {}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file)
{
    if (!file)
        return true;
    for (auto& loader : loaders) {
        if (!LoadFromStart(*loader, sound, file))
            return false;
    }
    return true;
}

bool CSoundLoaders::AddLoader(ISoundLoader* loader)
{
    if (!loader)
        return true;
    for (auto& held : loaders) {
        // A second unique_ptr to the same loader would delete it twice, so a repeated add succeeds
        // without storing it.
        if (held.get() == loader)
            return false;
    }
    loaders.emplace_back(loader);
    return false;
}

bool CSoundLoaders::Open(std::shared_ptr<ISound>& sound, const std::string& name)
{
    if (!fileFactory)
        return true;
    std::shared_ptr<CFile> file = fileFactory->Create();
    if (!file)
        return true;
    std::vector<std::string> extensions;
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (!extension.empty()) {
            for (auto& loader : loaders) {
                loader->GetExtensions(extensions);
                for (const std::string& candidate : extensions) {
                    if (candidate == extension) {
                        if (!LoadFromStart(*loader, sound, file))
                            return false;
                        break;
                    }
                }
            }
        }
        // A file whose extension is unlisted or misleading still gets a chance here.
        if (!Load(sound, file))
            return false;
    }
    for (auto& loader : loaders) {
        loader->GetExtensions(extensions);
        // With "step" and a loader listing "wav" and "WAV", this tries "step.wav" and then
        // "step.WAV".
        for (const std::string& candidate : extensions) {
            if (!file->Open(name + "." + candidate) && !LoadFromStart(*loader, sound, file))
                return false;
        }
    }
    sound.reset();
    return true;
}

} // namespace taliven
