#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/ISurfaceFactory.h"

namespace taliven {

// Surfaces shared by image name, reference counted, with a byte-budgeted cache of released
// surfaces emptied oldest first. Every successful Get is to be balanced by one Release; users may
// keep their own pointer after releasing. The cache is trimmed only when Get has to load.
class CSurfaceManager {
public:
    using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;

    // Factory and loaders are lent, not owned; budget is in bytes.
    CSurfaceManager(ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders, int budget);
    virtual ~CSurfaceManager() = default;

    // The shared surface of the image; empty when it cannot be loaded (nothing is recorded then).
    virtual std::shared_ptr<ISurface> Get(const std::string& name);
    // Gives one reference back; pointers the manager does not hold are ignored.
    virtual void Release(ISurface* surface);
    // Drops one released surface, or every released surface.
    virtual void Purge(const std::string& name);
    virtual void PurgeAll();
    // 0 when the surface is not live.
    virtual int GetRefCount(ISurface* surface) const;
    virtual const SurfaceMap& GetActive() const { return live; }
    virtual const SurfaceMap& GetCached() const { return released; }
    // Frees released surfaces, oldest first, while the bytes held exceed the budget.
    virtual void Trim();

private:
    void ForgetReleased(const std::string& name);

    ISurfaceFactory* surfaceFactory;
    CGraphicLoaders* loaders;
    long long budget;
    long long used = 0;
    SurfaceMap live{11};
    std::unordered_map<ISurface*, std::string> names{11};
    std::unordered_map<ISurface*, int> refCounts{11};
    SurfaceMap released{11};
    std::deque<std::string> releaseOrder;
};

} // namespace taliven
