#pragma once

#include "tests/script/TalivenFixture.h"

#include "GRAPHICS/CMemoryBuffer.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "base/CPoint.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace taliven::testing {

// A booted, stopped interpreter with a temporary folder for pictures, which the tests write with
// the engine's PNG encoder, and which is also the save folder.
class GraphicsTagTest : public TalivenTest {
protected:
    void SetUp() override
    {
        TalivenTest::SetUp();
        settings.SetString("SaveDataPath", os::EnginePathOf(folder.string()));
        settings.SetInt("ini.SurfaceCacheSize", 1 << 24);
        files["main.iet"] = "[stop]\n[stop]\n";
        ASSERT_FALSE(Boot());
        Frame(100);
        Quiet(2);  // the messages of the tags, without the trace of every block
        TakeLog();
    }
    void Run(const std::string& name, std::map<std::string, std::string> attributes = {}, bool restoring = false)
    {
        RunTag(name, std::move(attributes), 7, restoring);
    }
    // A one-value picture (PIXEL_BITS_8 grey or PIXEL_BITS_32 B, G, R, A); the answer is the
    // name the engine opens it by.
    std::string WritePicture(const std::string& name, int width, int height, ISurface::PIXEL_BITS bits, unsigned value)
    {
        CSurface surface;
        surface.Init(width, height, bits, 0);
        surface.Lock();
        surface.Fill(static_cast<int>(value));
        surface.Unlock();
        CMemoryBuffer buffer(1024);
        CPng().EncodeNoText(surface, buffer, -1);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data), buffer.size);
        return os::EnginePathOf((folder / name).string());
    }
    std::shared_ptr<CTalivenLayer> Layer(const std::string& id)
    {
        std::shared_ptr<CTalivenLayer> layer;
        T().stage->rootLayer->GetLayer(id, layer);
        return layer;
    }
    ILayer* Image(const std::string& id)
    {
        auto layer = Layer(id);
        return layer ? dynamic_cast<ILayer*>(layer->GetNextContent()) : nullptr;
    }
    std::vector<std::string> RecordNames(const std::string& id)
    {
        std::vector<std::string> names;
        auto found = T().saveData->layerRecords.find(id);
        if (found != T().saveData->layerRecords.end()) {
            for (const CScriptBlock& block : found->second) {
                names.push_back(block.name);
            }
        }
        return names;
    }
    std::vector<std::string> RecordIds()
    {
        std::vector<std::string> ids;
        for (const auto& entry : T().saveData->layerRecords) {
            ids.push_back(entry.first);
        }
        return ids;
    }

    TempFolder pictures{"tags"};
    const std::filesystem::path& folder = pictures.path;
};

} // namespace taliven::testing
