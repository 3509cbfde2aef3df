/*
 * Opens a new wave source on the given reader and empties the result again when the header is
 * refused.
 */
#include "sound/CWaveLoader.h"

#include "sound/CWave.h"

namespace taliven {

void CWaveLoader::GetExtensions(std::vector<std::string>& extensions)
{
    extensions = {"wav", "WAV"};
}

bool CWaveLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file)
{
    sound = std::make_shared<CWave>();
    if (sound->Open(std::move(file))) {
        sound.reset();
        return true;
    }
    return false;
}

} // namespace taliven
