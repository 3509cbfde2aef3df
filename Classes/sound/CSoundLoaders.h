#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/CFileFactory.h"
#include "sound/ISoundLoader.h"

namespace taliven {

// Opens sounds by name: the loaders are tried in the order added, those listing the name's
// extension first, then every loader with each of its extensions appended to the name.
class CSoundLoaders : public ISoundLoader {
public:
    // The factory is not owned and must outlive the set.
    explicit CSoundLoaders(CFileFactory* fileFactory);
    ~CSoundLoaders() override;
    CSoundLoaders(const CSoundLoaders&) = delete;
    CSoundLoaders& operator=(const CSoundLoaders&) = delete;

    // Leaves the list untouched: the set reads what its loaders read.
    void GetExtensions(std::vector<std::string>& extensions) override;
    // The first loader that loads the file wins. Each attempt reads the file from its start.
    bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
    // Takes ownership of the loader. True (nothing changed) for null; a loader already held is
    // not added twice.
    virtual bool AddLoader(ISoundLoader* loader);
    // False on success with the source in `sound`.
    virtual bool Open(std::shared_ptr<ISound>& sound, const std::string& name);

private:
    CFileFactory* fileFactory;
    std::vector<std::unique_ptr<ISoundLoader>> loaders;
};

} // namespace taliven
