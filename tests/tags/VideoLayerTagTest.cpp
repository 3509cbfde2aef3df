/*
 * Tests the video tag with an id, which loads a frame animation into a layer instead of playing a
 * full movie. One test follows a working clip through creation, recording, saving and loading; the
 * other checks that a file that fails to load leaves the existing layer and its record alone. The
 * clips are generated by outside tools, so the tests are skipped where these are missing.
 */
#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CMja.h"
#include "tests/support/FormatFiles.h"

namespace taliven::testing {
namespace {

// The placeholders take the script name, line, tag name and file, in that order.
const char* const kNotFound = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つかりません。";
const char* const kNotSupported = "%s(%d): [%s file=\"%s\"] 指定されたファイルは非対応形式です。";

// The video tag's layer form: a .mja frame animation shown under a dotted id.
class VideoLayerTag : public GraphicsTagTest {
protected:
    void SetUp() override
    {
        GraphicsTagTest::SetUp();
        // A skip raised in SetUp keeps the test body from running, so the tests need no check of
        // their own.
        if (formatfiles::Folder().empty()) {
            GTEST_SKIP() << "python3 or ImageMagick convert is missing";
        }
    }
    static std::string Clip(const std::string& name) { return os::EnginePathOf(formatfiles::File(name)); }
};

TEST_F(VideoLayerTag, MakesAMovieLayerFromTheNameOrTheNameWithMja)
{
    Run("video", {{"id", "mv"}, {"file", Clip("anim")}, {"loop", "1"}});
    EXPECT_EQ(TakeLog(), "");
    std::shared_ptr<CTalivenLayer> layer = Layer("mv");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetMovie(), nullptr);
    EXPECT_TRUE(layer->IsMoviePlaying());
    EXPECT_EQ(layer->GetMovie()->GetFrameCount(), 4);
    ILayer* image = Image("mv");
    EXPECT_EQ(image->GetSurface()->GetWidth(), 16);
    // The anchor lies in the middle: half of the 16 pixel width is 8.
    EXPECT_EQ(image->GetAnchorX(), 8);
    EXPECT_EQ(image->GetAnchorY(), 4);
    EXPECT_EQ(RecordNames("mv"), std::vector<std::string>{"video"});

    // A save rebuilds the layer when loaded.
    Run("lyprop", {{"id", "mv"}, {"left", "40"}});
    Run("save", {{"file", "clip.dat"}});
    // The layer is deleted before loading, so whatever is found afterwards was rebuilt from the
    // saved video and lyprop records.
    Run("lydel", {{"id", "mv"}});
    Run("load", {{"file", "clip.dat"}});
    ASSERT_NE(Layer("mv"), nullptr);
    EXPECT_NE(Layer("mv")->GetMovie(), nullptr);
    EXPECT_EQ(Image("mv")->GetLeft(), 40);
    EXPECT_EQ(RecordNames("mv"), (std::vector<std::string>{"video", "lyprop"}));
}

TEST_F(VideoLayerTag, FilesThatDoNotOpenOrPlayLeaveTheOldLayer)
{
    // A 2x2 layer acts as the marker: as long as its width is 2 and its only record is lyc, the
    // failed video tag has replaced nothing. It also serves all the cases in turn, since none may
    // change it.
    Run("lyc", {{"id", "mv"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}});
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {Clip("missing"), kNotFound},
        {Clip("psd3raw.psd"), kNotSupported},
        {Clip("claim.mja"), kNotSupported},
    };
    for (const Case& c : cases) {
        Run("video", {{"id", "mv"}, {"file", c.file}});
        EXPECT_EQ(TakeLog(), Message(c.message, "main.iet", 7, "video", c.file.c_str())) << c.file;
        ASSERT_NE(Image("mv"), nullptr);
        EXPECT_EQ(Image("mv")->GetSurface()->GetWidth(), 2);
        EXPECT_EQ(RecordNames("mv"), std::vector<std::string>{"lyc"});
    }
}

} // namespace
} // namespace taliven::testing
