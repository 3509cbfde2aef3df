/*
 * Decodes a picture by offering an opened file to the registered loaders until one succeeds.
 * Throughout, true means failure, so a false from a loader ends the search. LoadFile drives the
 * rest: it opens the name, narrows the loaders by extension, falls back to Load and then to names
 * with an extension added. Each try goes through TryLoader, which rewinds first.
 */
#include "GRAPHICS/CGraphicLoaders.h"

#include <algorithm>

#include "base/CFileName.h"

namespace taliven {

CGraphicLoaders::CGraphicLoaders(CFileFactory* factory) : fileFactory(factory) {}

CGraphicLoaders::~CGraphicLoaders()
{
    for (IGraphicLoader* loader : loaders)
        delete loader;
}

void CGraphicLoaders::GetExtensions(std::vector<std::string>&) {}

bool CGraphicLoaders::TryLoader(IGraphicLoader& loader, ISurface* target, CFile& file)
{
    // A loader that failed before may have left the position anywhere.
    if (file.Seek(0, 0) != 0)
        return true;
    return loader.Load(target, file);
}

bool CGraphicLoaders::Load(ISurface* target, CFile& file)
{
    for (IGraphicLoader* loader : loaders)
        if (!TryLoader(*loader, target, file))
            return false;
    return true;
}

bool CGraphicLoaders::AddLoader(IGraphicLoader* loader)
{
    if (!loader)
        return true;
    // The destructor deletes each entry once, so a loader listed twice would be deleted twice.
    if (std::find(loaders.begin(), loaders.end(), loader) == loaders.end())
        loaders.push_back(loader);
    return false;
}

bool CGraphicLoaders::LoadFile(ISurface* target, const std::string& name)
{
    if (!fileFactory)
        return true;
    std::unique_ptr<CFile> file = fileFactory->Create();
    if (!file)
        return true;
    std::vector<std::string> extensions;
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (!extension.empty()) {
            for (IGraphicLoader* loader : loaders) {
                loader->GetExtensions(extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                    continue;
                if (!TryLoader(*loader, target, *file))
                    return false;
            }
        }
        // A misnamed file, say a JPEG called a.png, is still decoded here, at the price of
        // offering it again to loaders that have just refused it.
        if (!Load(target, *file))
            return false;
    }
    for (IGraphicLoader* loader : loaders) {
        loader->GetExtensions(extensions);
        for (const std::string& extension : extensions) {
            if (file->Open(name + "." + extension))
                continue;
            if (!TryLoader(*loader, target, *file))
                return false;
        }
    }
    return true;
}

} // namespace taliven
