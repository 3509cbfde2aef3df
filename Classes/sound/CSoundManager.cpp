/*
 * Keeps started players in a map from id to player and requested volume. Play gets a source from
 * the loaders, gives it to a new player and stores that player only once it has started; Update
 * then steps the stored players, and the other calls look the id up and tolerate an absent one.
 * The requested volume is kept apart from what the player receives, so master volume and mute can
 * change without losing it.
 */
#include "sound/CSoundManager.h"

#include <utility>
#include <vector>

namespace taliven {

CSoundManager::CSoundManager(ISoundPlayerFactory* factory, CSoundLoaders* loaderSet)
    : playerFactory(factory), loaders(loaderSet), entries(11)
{
}

CSoundManager::~CSoundManager() = default;

int CSoundManager::EffectiveVolume(int volume) const
{
    // The product is taken in 64 bits so it cannot overflow before the division; volume 500 under
    // master volume 800 gives 400.
    return muted ? 0 : static_cast<int>(int64_t(volume) * masterVolume / 1000);
}

uint32_t CSoundManager::Play(const std::string& name, bool whole, bool loop, int volume)
{
    // Apart from Remove, nothing else drops a finished sound, so until the next Play its id still
    // answers GetVolume.
    std::erase_if(entries, [](const auto& item) { return item.second.player->IsPlaying() == 0; });
    if (!loaders || !playerFactory)
        return 0;
    std::shared_ptr<ISound> sound;
    if (loaders->Open(sound, name))
        return 0;
    std::shared_ptr<ISoundPlayer> player = playerFactory->Create();
    if (!player || player->Open(sound, whole))
        return 0;
    player->SetVolume(EffectiveVolume(volume));
    if (player->Play(loop))
        return 0;
    const uint32_t id = nextId++;
    entries[id] = CEntry{std::move(player), volume};
    return id;
}

void CSoundManager::Update()
{
    // A finish callback may start or remove sounds, so the walk runs over its own list of the
    // players, each kept alive until its step has returned. A sound removed meanwhile is gone
    // and is not stepped.
    std::vector<std::pair<uint32_t, std::shared_ptr<ISoundPlayer>>> players;
    players.reserve(entries.size());
    for (const auto& item : entries)
        players.emplace_back(item.first, item.second.player);
    for (const auto& [id, player] : players) {
        const auto found = entries.find(id);
        if (found != entries.end() && found->second.player == player)
            player->Update();
    }
}

void CSoundManager::Remove(uint32_t id)
{
    entries.erase(id);
}

int CSoundManager::IsPlaying(uint32_t id) const
{
    const auto found = entries.find(id);
    return found == entries.end() ? 0 : found->second.player->IsPlaying();
}

int CSoundManager::GetVolume(uint32_t id) const
{
    const auto found = entries.find(id);
    return found == entries.end() ? -1 : found->second.volume;
}

void CSoundManager::SetVolume(uint32_t id, int volume)
{
    const auto found = entries.find(id);
    if (found == entries.end())
        return;
    // While muted the player stays at 0; the stored volume reaches it when SetMute(false) runs.
    if (!muted)
        found->second.player->SetVolume(EffectiveVolume(volume));
    found->second.volume = volume;
}

void CSoundManager::SetMasterVolume(int volume)
{
    masterVolume = volume;
    // The mute flag is already false here, so this call just sends the new product to each player.
    if (!muted)
        SetMute(false);
}

void CSoundManager::SetMute(bool mute)
{
    // EffectiveVolume would still see the old mute flag here, so the product is worked out
    // directly.
    for (auto& item : entries)
        item.second.player->SetVolume(mute ? 0 : static_cast<int>(int64_t(item.second.volume) * masterVolume / 1000));
    muted = mute;
}

void CSoundManager::SetFinishCallback(uint32_t id, ISoundPlayer::FinishCallback callback)
{
    const auto found = entries.find(id);
    if (found != entries.end())
        found->second.player->SetFinishCallback(std::move(callback));
}

void CSoundManager::ClearFinishCallback(uint32_t id)
{
    const auto found = entries.find(id);
    if (found != entries.end())
        found->second.player->ClearFinishCallback();
}

} // namespace taliven
