#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/IGraphicLoader.h"
#include "base/CFileFactory.h"

namespace taliven {

// The loader registry: opens names through a file factory and picks the decoder by extension
// (compared exactly), then by trying every loader, then by trying name + "." + each extension.
// Every attempt starts from the beginning of the file.
class CGraphicLoaders : public IGraphicLoader {
public:
    // The factory is lent, not owned, and must outlive the registry.
    explicit CGraphicLoaders(CFileFactory* fileFactory);
    ~CGraphicLoaders() override;
    CGraphicLoaders(const CGraphicLoaders&) = delete;
    CGraphicLoaders& operator=(const CGraphicLoaders&) = delete;

    // Declares no extensions of its own: the list is left as it was.
    void GetExtensions(std::vector<std::string>& extensions) override;
    // Offers the open file to each loader in order; false at the first success.
    bool Load(ISurface* target, CFile& file) override;
    // Takes ownership. True for null; a loader already registered is not added twice (false).
    virtual bool AddLoader(IGraphicLoader* loader);
    // Opens the name and decodes it into the target; false on success.
    virtual bool LoadFile(ISurface* target, const std::string& name);

private:
    bool TryLoader(IGraphicLoader& loader, ISurface* target, CFile& file);

    CFileFactory* fileFactory;
    std::vector<IGraphicLoader*> loaders;
};

} // namespace taliven
