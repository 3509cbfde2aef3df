/*
 * Opens a new Vorbis source on the given reader and empties the result again when the file is not
 * accepted.
 */
#include "sound/CVorbisLoader.h"

#include "sound/CVorbis.h"

namespace taliven {

void CVorbisLoader::GetExtensions(std::vector<std::string>& extensions)
{
    extensions = {"ogg", "OGG"};
}

bool CVorbisLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file)
{
    sound = std::make_shared<CVorbis>();
    if (sound->Open(std::move(file))) {
        sound.reset();
        return true;
    }
    return false;
}

} // namespace taliven
