/*
 * Swaps the last two characters of the stem, so "theme_a.ogg" leads to "theme_b.ogg", and opens
 * that on a clone, leaving the current reader on its own file.
 */
#include "sound/SoundContinuation.h"

#include "base/CFileName.h"

namespace taliven {

std::shared_ptr<CFile> OpenContinuationFile(const CFile& current)
{
    const CFileName name(current.GetName());
    const std::string stem = name.GetPathWithoutExtension();
    if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0)
        return nullptr;
    const std::string next = stem.substr(0, stem.size() - 2) + "_b." + name.GetExtension();
    std::shared_ptr<CFile> file = current.Clone(false);
    if (!file || file->Open(next))
        return nullptr;
    return file;
}

} // namespace taliven
