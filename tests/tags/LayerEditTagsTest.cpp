#include "tests/tags/GraphicsTagFixture.h"

#include "GRAPHICS/CMja.h"
#include "tests/support/FormatFiles.h"

namespace taliven::testing {
namespace {

const char* const kNoLayer = "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";
const char* const kNoSurface = "%s(%d): [%s id=\"%s\"] このレイヤーにはサーフェイスがありません。";
const char* const kNotEditable = "%s(%d): [%s id=\"%s\"] このレイヤーはピクセル操作できません。lycタグで "
                                 "useclickablethreshold を 1 にしないとピクセル操作できません。";
const char* const kNoSource = "%s(%d): [%s src=\"%s\"] 指定されたレイヤーが見つかりません。";

class LayerEditTags : public GraphicsTagTest {
protected:
    // The pixel (B, G, R, A as 0xAARRGGBB) of the picture a layer shows.
    unsigned PixelOf(const std::string& id, int x = 1, int y = 1)
    {
        std::shared_ptr<ISurface> surface = Image(id)->GetSurface();
        surface->Lock();
        const unsigned value = static_cast<unsigned>(surface->GetPixel(CPoint(x, y)));
        surface->Unlock();
        return value;
    }
    CSurfaceManager& Cache() { return *T().stage->surfaceManager; }
};

TEST_F(LayerEditTags, AnEditChangesOnlyItsLayerNeverThePictureOfTheFile)
{
    const std::string file = WritePicture("pic.png", 4, 4, ISurface::PIXEL_BITS_32, 0xFF102030u);
    const std::string mask = WritePicture("mask.png", 4, 4, ISurface::PIXEL_BITS_8, 0x80);
    Run("lyc", {{"id", "a"}, {"file", file}, {"mask", mask}});
    Run("lyc", {{"id", "b"}, {"file", file}});
    ISurface* original = Image("b")->GetSurface().get();
    Run("lyedit", {{"id", "a"}, {"mode", "negative"}});
    EXPECT_EQ(PixelOf("a"), 0xFFEFDFCFu);
    EXPECT_EQ(PixelOf("b"), 0xFF102030u);
    // The edited layer keeps its mask, and the cache counts only the layer still showing the file.
    EXPECT_NE(Image("a")->GetMaskSurface(), nullptr);
    EXPECT_EQ(Cache().GetRefCount(original), 1);

    // A picture shown by one layer only is not edited in the cache either: a later lyc of the
    // file, served from the cache, shows the file's picture.
    Run("lydel", {{"id", "a"}});
    Run("lyedit", {{"id", "b"}, {"mode", "negative"}});
    EXPECT_EQ(PixelOf("b"), 0xFFEFDFCFu);
    EXPECT_EQ(Cache().GetRefCount(original), 0);
    Run("lyc", {{"id", "c"}, {"file", file}});
    EXPECT_EQ(Image("c")->GetSurface().get(), original);
    EXPECT_EQ(PixelOf("c"), 0xFF102030u);
    // The private copy is edited in place from then on.
    ISurface* copy = Image("b")->GetSurface().get();
    Run("lyedit", {{"id", "b"}, {"mode", "negative"}});
    EXPECT_EQ(Image("b")->GetSurface().get(), copy);
    EXPECT_EQ(PixelOf("b"), 0xFF102030u);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(RecordNames("b"), (std::vector<std::string>{"lyc", "lyedit", "lyedit"}));
}

TEST_F(LayerEditTags, ColourModesWorkOnEveryByteOfEveryPixel)
{
    struct Case {
        const char* mode;
        const char* color;
        unsigned before;
        unsigned after;
    } cases[] = {
        // Each channel saturates on its own; six digits leave alpha alone.
        {"add", "202020", 0x80E010F0u, 0x80FF30FFu},
        {"add", "10000000", 0xF0000000u, 0xFF000000u},
        {"multiply", "FFFFFF", 0x80FFFF00u, 0x80FEFE00u},
        {"multiply", "800000", 0xFF808080u, 0xFF400000u},
        {"negative", "", 0x40102030u, 0x40EFDFCFu},
        {"unknown", "FFFFFF", 0x40102030u, 0x40102030u},
    };
    for (const Case& c : cases) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%08X", c.before);
        Run("lyc", {{"id", "p"}, {"width", "3"}, {"height", "3"}, {"color", colour}});
        Run("lyedit", {{"id", "p"}, {"mode", c.mode}, {"color", c.color}});
        EXPECT_EQ(PixelOf("p", 2, 2), c.after) << c.mode << " " << c.color;
        EXPECT_EQ(RecordNames("p"), (std::vector<std::string>{"lyc", "lyedit"})) << c.mode;
    }
}

TEST_F(LayerEditTags, BlendDrawsTheSourceLayerAtItsPlace)
{
    const std::string red = WritePicture("red.png", 4, 4, ISurface::PIXEL_BITS_24, 0xFF0000u);
    Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "40"}, {"color", "000000"}});
    Run("lyc", {{"id", "s"}, {"file", red}});
    Run("flip");
    // Placed after the flip: the source is drawn where the script has put it, shown or not yet.
    Run("lyprop", {{"id", "s"}, {"left", "10"}, {"top", "20"}});
    Run("lyedit", {{"id", "bg"}, {"mode", "blend"}, {"src", "s"}});
    EXPECT_EQ(PixelOf("bg", 10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(PixelOf("bg", 13, 23) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(PixelOf("bg", 9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelOf("bg", 10, 24) & 0xFFFFFF, 0u);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LayerEditTags, FailuresSayWhyAndRecordNothing)
{
    const std::string grey = WritePicture("grey.png", 4, 4, ISurface::PIXEL_BITS_8, 0x80);
    const std::string file = WritePicture("pic.png", 4, 4, ISurface::PIXEL_BITS_32, 0xFF102030u);
    Run("lyc", {{"id", "box.inner"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
    Run("lyc", {{"id", "g"}, {"file", grey}});
    Run("lyc", {{"id", "p"}, {"file", file}});
    Run("lyc", {{"id", "q"}, {"file", file}});
    struct Case {
        const char* id;
        const char* mode;
        std::string message;
        size_t records; // those of lyc only
    } cases[] = {
        {"missing", "negative", Message(kNoLayer, "main.iet", 7, "lyedit", "missing"), 0},
        {"box", "negative", Message(kNoSurface, "main.iet", 7, "lyedit", "box"), 0},
        {"g", "negative", Message(kNotEditable, "main.iet", 7, "lyedit", "g"), 1},
        {"p", "blend", Message(kNoSource, "main.iet", 7, "lyedit", "nowhere"), 1},
    };
    for (const Case& c : cases) {
        Run("lyedit", {{"id", c.id}, {"mode", c.mode}, {"src", "nowhere"}});
        EXPECT_EQ(TakeLog(), c.message) << c.id;
        EXPECT_EQ(RecordNames(c.id).size(), c.records) << c.id;
    }
    // The copy came before the missing source was found: the file's picture is untouched.
    EXPECT_NE(Image("p")->GetSurface(), Image("q")->GetSurface());
    EXPECT_EQ(PixelOf("p"), 0xFF102030u);
    // Replayed edits record nothing again.
    Run("lyedit", {{"id", "q"}, {"mode", "negative"}}, true);
    EXPECT_EQ(PixelOf("q"), 0xFFEFDFCFu);
    EXPECT_EQ(RecordNames("q"), std::vector<std::string>{"lyc"});
}

// A movie layer's picture is its current frame: the next draw decodes it again over the edit.
TEST_F(LayerEditTags, AnEditedMovieFrameIsDecodedAgain)
{
    if (formatfiles::Folder().empty()) {
        GTEST_SKIP() << "python3 or ImageMagick convert is missing";
    }
    auto file = std::make_shared<CFile>();
    ASSERT_FALSE(file->Open(formatfiles::File("anim.mja")));
    std::shared_ptr<ISurface> surface = T().stage->surfaceFactory->Create();
    auto movie = std::make_shared<CMja>();
    ASSERT_FALSE(movie->Open(surface.get(), file, false));
    std::shared_ptr<ILayer> layer = T().stage->layerFactory->Create();
    layer->SetSurface(surface);
    T().stage->rootLayer->SetLayer("mv", std::make_shared<CTalivenLayer>(T().stage->surfaceManager, layer, movie));
    Run("lyedit", {{"id", "mv"}, {"mode", "negative"}});
    EXPECT_EQ(movie->GetShownFrame(), -1);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace taliven::testing
