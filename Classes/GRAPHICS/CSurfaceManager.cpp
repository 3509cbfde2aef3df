/*
 * Moves each surface between two maps: live while references remain, released once the last one is
 * given back. The names and refCounts maps follow the live map, keyed by pointer, so Release can
 * work from the surface alone. The used total covers live and released bytes together, and
 * releaseOrder queues released names for Trim.
 */
#include "GRAPHICS/CSurfaceManager.h"

#include <algorithm>

namespace taliven {

CSurfaceManager::CSurfaceManager(ISurfaceFactory* factory, CGraphicLoaders* graphicLoaders, int byteBudget)
    : surfaceFactory(factory), loaders(graphicLoaders), budget(byteBudget)
{
}

std::shared_ptr<ISurface> CSurfaceManager::Get(const std::string& name)
{
    if (auto found = live.find(name); found != live.end()) {
        ++refCounts[found->second.get()];
        return found->second;
    }
    if (auto found = released.find(name); found != released.end()) {
        std::shared_ptr<ISurface> surface = found->second;
        released.erase(found);
        // A name left queued would make Trim evict the surface too early after its next release.
        // Its bytes are already in used, so the total stays as it is.
        if (auto queued = std::find(releaseOrder.begin(), releaseOrder.end(), name); queued != releaseOrder.end())
            releaseOrder.erase(queued);
        live[name] = surface;
        names[surface.get()] = name;
        refCounts[surface.get()] = 1;
        return surface;
    }
    // Trimming comes before the load, so the new surface can still push used above the budget
    // until a later load.
    Trim();
    if (!surfaceFactory || !loaders)
        return nullptr;
    std::shared_ptr<ISurface> surface = surfaceFactory->Create();
    if (!surface || loaders->LoadFile(surface.get(), name))
        return nullptr;
    live[name] = surface;
    names[surface.get()] = name;
    refCounts[surface.get()] = 1;
    used += surface->GetByteSize();
    return surface;
}

void CSurfaceManager::Release(ISurface* surface)
{
    auto named = names.find(surface);
    if (named == names.end())
        return;
    if (--refCounts[surface] > 0)
        return;
    const std::string name = named->second;
    // Over budget, the surface is not cached: with a budget of 100 and 120 used, releasing 30
    // bytes leaves 90. Otherwise it moves to released and its bytes stay counted.
    if (used > budget)
        used -= surface->GetByteSize();
    else {
        released[name] = live[name];
        releaseOrder.push_back(name);
    }
    // This may destroy the surface, so its size is read earlier and the pointer serves only as a
    // key afterwards.
    live.erase(name);
    names.erase(named);
    refCounts.erase(surface);
}

void CSurfaceManager::ForgetReleased(const std::string& name)
{
    if (auto queued = std::find(releaseOrder.begin(), releaseOrder.end(), name); queued != releaseOrder.end())
        releaseOrder.erase(queued);
}

void CSurfaceManager::Purge(const std::string& name)
{
    auto found = released.find(name);
    if (found == released.end())
        return;
    used -= found->second->GetByteSize();
    released.erase(found);
    ForgetReleased(name);
}

void CSurfaceManager::PurgeAll()
{
    for (const auto& [name, surface] : released) {
        used -= surface->GetByteSize();
        // Changes only the queue, so the loop over released stays valid.
        ForgetReleased(name);
    }
    released.clear();
}

int CSurfaceManager::GetRefCount(ISurface* surface) const
{
    auto found = refCounts.find(surface);
    return found == refCounts.end() ? 0 : found->second;
}

void CSurfaceManager::Trim()
{
    // Live surfaces are never freed here, so used may remain above the budget when the queue runs
    // out.
    while (used > budget && !released.empty() && !releaseOrder.empty()) {
        const std::string name = releaseOrder.front();
        releaseOrder.pop_front();
        if (auto found = released.find(name); found != released.end()) {
            used -= found->second->GetByteSize();
            released.erase(found);
        }
    }
}

} // namespace taliven
