/*
 * Checks how tags make, change and delete layers, and what they leave in the save data's layer
 * records. Tags are dispatched one at a time on a stopped interpreter, and the tests then compare
 * the scene, the records and the log. A tag that succeeds changes the scene and its record
 * together, while a refused one logs a message and leaves no record. Blocks run as restoring
 * change the scene alone, so replaying a save does not grow its records. TakeLog empties the log,
 * so each check sees only what was logged since the last one.
 */
#include "tests/tags/GraphicsTagFixture.h"

namespace taliven::testing {
namespace {

// These formats take the script file, the line, the tag and the value at fault. The line is 7
// throughout, the number the fixture's Run gives to its blocks.
const char* const kFile = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kMask = "%s(%d): [%s mask=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kNoLayer = "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";

class LayerTags : public GraphicsTagTest {};

// A null height or color leaves that attribute out of the tag; width must not be null, as it goes
// into the map unchecked. The bits and pixel fields count only when made is true.
struct BlankCase {
    const char* width;
    const char* height;
    const char* color;
    bool made;
    ISurface::PIXEL_BITS bits;
    unsigned pixel;
};

TEST_F(LayerTags, LycMakesBlankSurfacesOnlyFromCompleteSaneAttributes)
{
    // The length of the colour text picks the depth, not its value: six characters give 24 bits,
    // more give 32. So 0xFF0000, eight characters long, makes a 32-bit surface with alpha 0. The
    // refused sizes include one of 100000 x 100000, whose pixel count of ten thousand million does
    // not fit in 32 bits.
    const BlankCase cases[] = {
        {"4", "2", "FF0000", true, ISurface::PIXEL_BITS_24, 0x00FF0000u},
        {"4", "2", "80FF0000", true, ISurface::PIXEL_BITS_32, 0x80FF0000u},
        {"4", "2", "0xFF0000", true, ISurface::PIXEL_BITS_32, 0x00FF0000u},
        {"4", "2", "100000000", true, ISurface::PIXEL_BITS_32, 0xFFFFFFFFu},  // saturates as a 32-bit strtoul
        {"0", "2", "FF0000", false, ISurface::PIXEL_BITS_24, 0},
        {"4", "-3", "FF0000", false, ISurface::PIXEL_BITS_24, 0},
        {"100000", "100000", "FF0000", false, ISurface::PIXEL_BITS_24, 0},
        {"4", nullptr, "FF0000", false, ISurface::PIXEL_BITS_24, 0},
        {"4", "2", nullptr, false, ISurface::PIXEL_BITS_24, 0},
    };
    for (const BlankCase& c : cases) {
        std::map<std::string, std::string> attributes{{"id", "bg"}, {"width", c.width}};
        if (c.height) {
            attributes["height"] = c.height;
        }
        if (c.color) {
            attributes["color"] = c.color;
        }
        // A refused lyc keeps the layer that was there, so the one from the case before has to go
        // first or it would look like a new one.
        Run("lydel", {{"id", "bg"}});
        Run("lyc", attributes);
        ILayer* image = Image("bg");
        ASSERT_EQ(image != nullptr, c.made) << c.width << " " << (c.color ? c.color : "");
        if (!c.made) {
            EXPECT_EQ(TakeLog(), Message(kFile, "main.iet", 7, "lyc", ""));
            EXPECT_TRUE(RecordNames("bg").empty());
            continue;
        }
        EXPECT_EQ(TakeLog(), "");
        std::shared_ptr<ISurface> surface = image->GetSurface();
        EXPECT_EQ(surface->GetPixelBits(), c.bits);
        surface->Lock();
        // The last pixel of the 4 x 2 surface, which shows that the fill reached the far corner.
        const unsigned pixel = static_cast<unsigned>(surface->GetPixel(CPoint(3, 1)));
        surface->Unlock();
        // A 24-bit surface has no alpha, so the top byte is left out of the comparison.
        EXPECT_EQ(c.bits == ISurface::PIXEL_BITS_24 ? pixel & 0xFFFFFF : pixel, c.pixel);
        // The anchor is the middle of the surface: 4 / 2 and 2 / 2.
        EXPECT_EQ(image->GetAnchorX(), 2);
        EXPECT_EQ(image->GetAnchorY(), 1);
        EXPECT_EQ(RecordNames("bg"), std::vector<std::string>{"lyc"});
    }
}

TEST_F(LayerTags, LycPrefersThePictureAndKeepsTheOldLayerWhenNothingCanBeMade)
{
    const std::string picture = WritePicture("pic.png", 5, 3, ISurface::PIXEL_BITS_32, 0xFF00FF00u);
    // All the attributes for a blank surface are there as well, yet the layer is 5 wide and not 9.
    // Half of 5 is rounded down to an anchor of 2.
    Run("lyc", {{"id", "bg"}, {"file", picture}, {"width", "9"}, {"height", "9"}, {"color", "FF0000"}});
    ASSERT_NE(Image("bg"), nullptr);
    EXPECT_EQ(Image("bg")->GetSurface()->GetWidth(), 5);
    EXPECT_EQ(Image("bg")->GetAnchorX(), 2);
    // Here neither a picture nor a blank surface can be made, and the layer on screen has to
    // survive the attempt.
    Run("lyc", {{"id", "bg"}, {"file", "missing.png"}});
    EXPECT_EQ(TakeLog(), Message(kFile, "main.iet", 7, "lyc", "missing.png"));
    ASSERT_NE(Image("bg"), nullptr);
    EXPECT_EQ(Image("bg")->GetSurface()->GetWidth(), 5);
}

TEST_F(LayerTags, LycMasksMustBeEightBitPictures)
{
    const std::string picture = WritePicture("pic.png", 4, 4, ISurface::PIXEL_BITS_32, 0xFF00FF00u);
    const std::string grey = WritePicture("grey.png", 4, 4, ISurface::PIXEL_BITS_8, 0x80);
    // A mask fails in two ways: the file is missing, or it opens but has 32 bits per pixel.
    for (const std::string& bad : {std::string("none.png"), picture}) {
        Run("lyc", {{"id", "m"}, {"file", picture}, {"mask", bad}});
        EXPECT_EQ(TakeLog(), Message(kMask, "main.iet", 7, "lyc", bad.c_str()));
        EXPECT_EQ(Layer("m"), nullptr);
        // The picture was opened before the mask was refused. An empty list shows that its
        // reference was given back, so a failed lyc does not keep it in memory.
        EXPECT_TRUE(T().stage->surfaceManager->GetActive().empty());
    }
    Run("lyc", {{"id", "m"}, {"file", picture}, {"mask", grey}});
    ASSERT_NE(Image("m"), nullptr);
    ASSERT_NE(Image("m")->GetMaskSurface(), nullptr);
    EXPECT_EQ(Image("m")->GetMaskSurface()->GetPixelBits(), ISurface::PIXEL_BITS_8);
}

TEST_F(LayerTags, LycReplacesTheSubtreeAndItsRecords)
{
    Run("lyc", {{"id", "a.b"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
    Run("lyprop", {{"id", "a.b"}, {"left", "3"}});
    Run("lyc", {{"id", "a.b.c"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
    EXPECT_EQ(Layer("a.b.c"), nullptr);  // below an image layer: no layer, yet a record
    EXPECT_EQ(RecordIds(), (std::vector<std::string>{"a.b", "a.b.c"}));
    EXPECT_EQ(RecordNames("a.b"), (std::vector<std::string>{"lyc", "lyprop"}));
    // Takes the place of everything below a, including the record of a.b.c, which had no layer of
    // its own to be deleted with.
    Run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
    EXPECT_EQ(Layer("a.b"), nullptr);
    EXPECT_NE(Image("a"), nullptr);
    EXPECT_EQ(RecordIds(), (std::vector<std::string>{"a"}));
    // Replayed blocks change the scene and never the records.
    Run("lyc", {{"id", "z"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}}, true);
    EXPECT_NE(Image("z"), nullptr);
    EXPECT_EQ(RecordIds(), (std::vector<std::string>{"a"}));
}

TEST_F(LayerTags, LydelAndAnimedelEraseEveryRecordAtAndBelowTheId)
{
    for (const char* tag : {"lydel", "animedel"}) {
        Run("lyc", {{"id", "a"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
        Run("lyc", {{"id", "a.x"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
        // The id ab begins with a but does not lie below it. Matching has to stop at the dot, or
        // deleting a would take this layer along.
        Run("lyc", {{"id", "ab"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
        Run("lyc", {{"id", "g.b.c"}, {"width", "2"}, {"height", "2"}, {"color", "FF"}});
        Run("lyprop", {{"id", "g.b.c"}, {"top", "1"}});
        // Deleting an unknown id is no error: no record changes and nothing is logged.
        Run(tag, {{"id", "missing"}});
        EXPECT_EQ(RecordIds(), (std::vector<std::string>{"a", "a.x", "ab", "g.b.c"}));
        // There is no record for g itself, only for g.b.c, so the records below have to be looked
        // for even when the id has none.
        Run(tag, {{"id", "g"}});
        EXPECT_EQ(Layer("g"), nullptr);
        Run(tag, {{"id", "a"}});
        EXPECT_EQ(Layer("a"), nullptr);
        EXPECT_NE(Layer("ab"), nullptr);
        EXPECT_EQ(RecordIds(), std::vector<std::string>{"ab"}) << tag;
        Run(tag, {{"id", "ab"}});
        EXPECT_TRUE(RecordIds().empty());
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LayerTags, LydelInDebugModeReportsTheCache)
{
    const std::string picture = WritePicture("pic.png", 4, 4, ISurface::PIXEL_BITS_32, 0xFF00FF00u);
    Run("lyc", {{"id", "a"}, {"file", picture}});
    Quiet(3);
    // The cache is reported even though there is no layer to delete.
    Run("lydel", {{"id", "none"}});
    // The picture takes 4 x 4 x 4 = 64 bytes, and 64 / 1048576 is 0.000061 MB. It is still shown
    // by a layer, so it counts as active and the cache proper is empty.
    const std::string lines = "Active(0.000061MB): " + picture + ", \nCache (0.000000MB): \n";
    const std::string log = TakeLog();
    ASSERT_GE(log.size(), lines.size());
    // Only the end is compared, as debug mode may log other text before the report.
    EXPECT_EQ(log.substr(log.size() - lines.size()), lines);
}

TEST_F(LayerTags, LypropGathersOneRecordAndSetsInputAndShowAlpha)
{
    Run("lyc", {{"id", "a"}, {"width", "8"}, {"height", "8"}, {"color", "FF"}});
    Run("lyprop", {{"id", "a"}, {"left", "10"}});
    Run("lyprop", {{"id", "a"}, {"top", "20"}, {"alpha", "128"}, {"draggable", "1"}, {"clickablethreshold", "9"}});
    // This pointer is used across the later lyprop calls, which change the layer in place. A lyc
    // on the same id would put another layer there.
    ILayer* image = Image("a");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetLeft(), 10);
    EXPECT_EQ(image->GetTop(), 20);
    EXPECT_EQ(image->GetAlpha(), 128);
    EXPECT_TRUE(image->GetDraggable());
    EXPECT_EQ(image->GetClickThreshold(), 9);
    EXPECT_EQ(Layer("a")->GetShownAlpha(), 128);
    const auto& records = T().saveData->layerRecords.at("a");
    // One record for lyc and one for both lyprop calls: the second call adds its attributes to the
    // first one's record instead of appending its own.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].attributes.at("left"), "10");
    EXPECT_EQ(records[1].attributes.at("top"), "20");
    Run("lyprop", {{"id", "a"}, {"draggable", "0"}});
    EXPECT_FALSE(image->GetDraggable());
    Run("lyprop", {{"id", "a"}, {"left", "1"}}, true);
    // The restored call set left to 1, but the record keeps the 10 of the script.
    EXPECT_EQ(records[1].attributes.at("left"), "10");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LayerTags, APropertyChangeShowsAfterTheFlipWithTheWholePicture)
{
    const std::string picture = WritePicture("pic.png", 64, 96, ISurface::PIXEL_BITS_32, 0xFF00DC00u);
    Run("lyc", {{"id", "a"}, {"file", picture}});
    Run("flip");
    // Moved after the first flip, so the second flip has to bring the new position to the screen
    // without losing part of the picture.
    Run("lyprop", {{"id", "a"}, {"left", "100"}});
    Run("flip");
    T().stage->Update();
    T().Render();
    EXPECT_EQ(Layer("a")->GetWidth(), 64);
    ISurface& back = *dynamic_cast<ISurface*>(T().stage->renderer->GetCurrentRenderer().get());
    back.Lock();
    // The bottom right pixel of the moved picture: 100 + 64 - 1 = 163 and 96 - 1 = 95. The green
    // is 0xDC = 220, and drawing scales it to 219, which is 0xDB.
    EXPECT_EQ(back.GetPixel(CPoint(163, 95)) & 0xFFFFFF, 0x00DB00);  // (220 x 255) >> 8
    // One pixel to the left of the picture, where nothing may be drawn.
    EXPECT_EQ(back.GetPixel(CPoint(99, 0)) & 0xFFFFFF, 0);
    back.Unlock();
}

TEST_F(LayerTags, LypropReachesTheRootMessageLayersAndReportsMissingLayers)
{
    Run("lyprop", {{"id", "!"}, {"left", "5"}});
    EXPECT_EQ(T().stage->rootLayer->GetNextContent()->GetLeft(), 5);
    EXPECT_EQ(RecordNames("!"), std::vector<std::string>{"lyprop"});
    Run("lyprop", {{"id", "~backlog"}, {"left", "5"}, {"alpha", "90"}});
    EXPECT_EQ(RecordNames("~backlog"), std::vector<std::string>{"lyprop"});
    // "~" alone names the message layer without a name.
    Run("lyprop", {{"id", "~"}, {"top", "7"}});
    const CMessageLayers& messages = T().stage->GetMessageLayers();
    EXPECT_EQ(messages.Find("backlog")->GetLeft(), 5);
    EXPECT_EQ(messages.Find("backlog")->GetAlpha(), 90);
    EXPECT_EQ(messages.Find("")->GetTop(), 7);
    // Still 0, so the left given to the root and to the backlog layer did not reach this one.
    EXPECT_EQ(messages.Find("")->GetLeft(), 0);
    EXPECT_EQ(TakeLog(), "");
    // An unknown layer, an unknown message layer and an empty id are refused alike, and the
    // message shows the id as it was written.
    for (const char* id : {"nope", "~nope", ""}) {
        Run("lyprop", {{"id", id}, {"left", "5"}});
        EXPECT_EQ(TakeLog(), Message(kNoLayer, "main.iet", 7, "lyprop", id));
    }
    // The three refused ids have left no record.
    EXPECT_EQ(RecordIds(), (std::vector<std::string>{"!", "~", "~backlog"}));
}

} // namespace
} // namespace taliven::testing
