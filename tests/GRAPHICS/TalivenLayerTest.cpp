/*
 * Tests a tree of scene nodes that keep two pages, the shown one and the next one under
 * preparation. New children and attributes go to the next page, a node whose pages differ is
 * split, and Flip makes the next page the shown one. The tests watch which leaves are drawn, when
 * a change is reported, how dotted ids build and find nodes, and how tweens and switches act
 * through a subtree. The last fixture loads PNG files through a surface cache and counts
 * references, since nodes must return what their images, masks and frames took.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GRAPHICS/CAnimationLayer.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "GRAPHICS/TweenRegistry.h"
#include "LayerFixture.h"
#include "PngFixtures.h"
#include "base/CFileFactory.h"

using namespace taliven;

namespace {

const CMatrix2D identity;

using Node = std::shared_ptr<CProgressiveDisplayObjectSet>;

// A display object that notes its name when drawn.
class Marker : public CDisplayObject {
public:
    // The parameters hide the members of the same name here, so the move takes the argument.
    Marker(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    // The copy writes to the same log under the same name, so drawing a clone looks like drawing
    // the original. Position, alpha and the like come along only when copyValues is set.
    IDisplayObject* Clone(bool copyValues) override
    {
        auto* copy = new Marker(log, name);
        if (copyValues) {
            copy->CopyProperties(*this);
        }
        return copy;
    }

protected:
    void OnDraw(const CMatrix2D&, float, int) override { log->push_back(name); }

private:
    std::vector<std::string>* log;
    std::string name;
};

// Every leaf made here holds a pointer to drawn. Members die in reverse order, so drawn goes
// before root; a Marker may therefore use its log only while drawing, not when it is destroyed.
class TalivenLayerTest : public LayerFixture {
protected:
    std::shared_ptr<CTalivenLayer> Leaf(const std::string& name)
    {
        return std::make_shared<CTalivenLayer>(nullptr, std::make_shared<Marker>(&drawn, name));
    }
    // Clears the log first, so the result is one pass over the shown page. Tests that call
    // DrawNextPage or draw a copy must clear the log themselves.
    std::vector<std::string> Drawn(CTalivenLayer& root)
    {
        drawn.clear();
        root.Draw(identity, 255.0f);
        return drawn;
    }

    CTalivenLayer root{nullptr};
    std::vector<std::string> drawn;
};

TEST(NameOrderTest, NumericNamesByValueThenOthersByBytes)
{
    using N = CProgressiveDisplayObjectSet;
    // A numeric name is an optional minus followed by digits, and the digits may be absent, so ""
    // and "-" count too. A plus sign or any other character makes the name plain text.
    struct Case {
        const char* name;
        bool numeric;
    };
    for (const Case& c : {Case{"", true}, Case{"-", true}, Case{"-12", true}, Case{"007", true},
                          Case{"1a", false}, Case{"+3", false}, Case{"1-", false}, Case{"bg", false}}) {
        EXPECT_EQ(N::IsNumericName(c.name), c.numeric) << c.name;
    }
    // The 20-digit names do not fit in 64 bits but must still sort by value. "02" and "2" are
    // equal in value, so their spelling decides. Text names follow by byte: "B" (0x42) before "a"
    // (0x61), and the name starting with 0xE3 last, which needs unsigned bytes, as a signed 0xE3
    // would be negative and sort before "1a".
    std::vector<std::string> names = {"bg", "10", "\xE3\x81\x82", "2", "-1", "1a", "99999999999999999999",
                                      "-99999999999999999999", "02", "a", "B"};
    std::sort(names.begin(), names.end(), N::NameLess());
    EXPECT_EQ(names, (std::vector<std::string>{"-99999999999999999999", "-1", "02", "2", "10",
                                               "99999999999999999999", "1a", "B", "a", "bg", "\xE3\x81\x82"}));
    // A strict order: equal values with different spellings still differ.
    N::NameLess less;
    // Exactly one of each pair must be less than the other. If neither were, an ordered container
    // would take "0" and "00" for the same key, and one child would replace the other.
    EXPECT_TRUE(less("0", "00") != less("00", "0"));
    EXPECT_TRUE(less("", "-") != less("-", ""));
    EXPECT_FALSE(less("2", "2"));
}

TEST_F(TalivenLayerTest, ChildrenAreDrawnInNameOrderAfterTheFlip)
{
    for (const char* name : {"10", "2", "-1", "bg"}) {
        root.SetChild(name, Leaf(name));
    }
    EXPECT_TRUE(Drawn(root).empty());  // the next page is not shown yet
    root.Flip();
    EXPECT_EQ(Drawn(root), (std::vector<std::string>{"-1", "2", "10", "bg"}));
    EXPECT_FALSE(root.IsSplit());
}

TEST_F(TalivenLayerTest, DottedIdsMakeContainersAndStopAtLeaves)
{
    auto x = Leaf("x");
    // The missing parts "a" and "a.b" are created as containers on the way down. No Flip follows,
    // so the lookups below show that Find and GetChild search the next page; Find returns 0 on a
    // hit.
    root.SetChild("a.b.c", x);
    Node found;
    ASSERT_EQ(root.Find("a.b", found), 0);
    EXPECT_EQ(found->GetKind(), CProgressiveDisplayObjectSet::KIND_CONTAINER);
    EXPECT_NE(dynamic_cast<CTalivenLayer*>(found.get()), nullptr);
    ASSERT_EQ(root.Find("a.b.c", found), 0);
    EXPECT_EQ(found, x);
    EXPECT_EQ(root.GetChild("a.b.c"), x.get());
    std::shared_ptr<CTalivenLayer> layer;
    EXPECT_EQ(root.FindLayer("a.b.c", layer), 0);
    EXPECT_EQ(layer, x);

    root.SetChild("pic", Leaf("pic"));
    // "pic" is a leaf and takes no children, so this call adds nothing that a lookup could reach.
    root.SetChild("pic.x", Leaf("y"));
    EXPECT_EQ(root.Find("pic.x", found), 1);
    EXPECT_EQ(root.GetChild("nothing"), nullptr);
    EXPECT_EQ(root.FindLayer("a.missing", layer), 1);

    std::shared_ptr<CTalivenLayer> viaName;
    // GetLayer returns true when it finds nothing. Setting null below removes only the last part
    // of the id: "a.b" stays as a container although its one child is gone.
    EXPECT_FALSE(root.GetLayer("a.b.c", viaName));
    EXPECT_EQ(viaName, x);
    root.SetLayer("a.b.c", nullptr);
    EXPECT_TRUE(root.GetLayer("a.b.c", viaName));
    EXPECT_TRUE(root.GetLayer("a.b", viaName) == false);

}

TEST_F(TalivenLayerTest, RemovingAMissingIdSplitsOnlyWithoutARest)
{
    // A null child means removal. With a part of the id still to follow, a missing first part ends
    // the call: no container is made and the pages stay joined. When the missing name is the last
    // part, the node splits its pages even though there is nothing to remove.
    root.SetChild("missing.x", nullptr);
    EXPECT_FALSE(root.IsSplit());
    EXPECT_EQ(root.GetChild("missing"), nullptr);
    root.SetChild("missing", nullptr);
    EXPECT_TRUE(root.IsSplit());
}

TEST_F(TalivenLayerTest, NextPageChangesShowOnlyAfterTheFlip)
{
    root.SetChild("a", Leaf("old"));
    root.Flip();
    // The flip joined the pages, so this replacement splits them again: the shown page keeps "old"
    // and only the next one holds "new".
    root.SetChild("a", Leaf("new"));
    Node found;
    root.Find("a", found);
    EXPECT_EQ(Drawn(root), (std::vector<std::string>{"old"}));
    drawn.clear();
    root.DrawNextPage(identity, 255.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"new"}));
    root.Flip();
    EXPECT_EQ(Drawn(root), (std::vector<std::string>{"new"}));
}

TEST_F(TalivenLayerTest, SettersWriteBothPagesAndAttributesOnlyTheNext)
{
    auto leaf = Leaf("a");
    leaf->ApplyAttributes({{"left", "5"}, {"alpha", "100"}});
    EXPECT_TRUE(leaf->IsSplit());
    EXPECT_EQ(leaf->GetLeft(), 0);  // the shown page
    EXPECT_EQ(leaf->GetNextContent()->GetLeft(), 5);
    // A setter reaches both pages, so 30 also replaces the 100 that was waiting on the next page.
    // The waiting left of 5 is untouched and appears at the flip.
    leaf->SetAlpha(30);
    EXPECT_EQ(leaf->GetAlpha(), 30);
    EXPECT_EQ(leaf->GetNextContent()->GetAlpha(), 30);
    leaf->Flip();
    EXPECT_EQ(leaf->GetLeft(), 5);
    EXPECT_FALSE(leaf->IsSplit());

    // A container's properties move its children.
    root.SetChild("g.a", leaf);
    root.Flip();
    auto* group = root.GetChild("g");
    group->SetLeft(7);
    // Drawing hands the matrix down the tree and gives the leaf its world position: 7 from the
    // group plus its own 5 is 12. The check must therefore come after the draw.
    root.Draw(identity, 255.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<CDisplayObject*>(leaf->GetNextContent())->GetWorld().tx, 12.0f);
}

TEST_F(TalivenLayerTest, ChangesCountOnTheShownPageOfWhatCanBeSeen)
{
    auto leaf = Leaf("a");
    root.SetChild("g.a", leaf);
    root.Flip();
    // TakeChanged reads the mark and resets it, so a second call with nothing in between returns
    // false. The pairs of calls below rely on this to start each step from a clean state.
    EXPECT_TRUE(root.TakeChanged());
    EXPECT_FALSE(root.TakeChanged());

    leaf->SetTop(3);
    EXPECT_TRUE(root.TakeChanged()) << "a change of a shown leaf";
    EXPECT_FALSE(root.TakeChanged());

    root.SetChild("b", Leaf("b"));
    leaf->ApplyAttributes({{"left", "5"}});
    EXPECT_FALSE(root.TakeChanged()) << "the next page only";
    root.Flip();
    EXPECT_TRUE(root.TakeChanged()) << "the flip shows it";
    EXPECT_FALSE(root.TakeChanged());
    root.Flip();
    EXPECT_FALSE(root.TakeChanged()) << "a flip of joined pages";

    auto* group = root.GetChild("g");
    group->SetVisible(false);
    EXPECT_TRUE(root.TakeChanged());
    // The leaf does move, but its group is hidden, so nothing on screen changes and no change is
    // reported. Showing the group again counts as a change of its own.
    leaf->SetTop(8);
    EXPECT_FALSE(root.TakeChanged()) << "inside a hidden group";
    group->SetVisible(true);
    EXPECT_TRUE(root.TakeChanged());
    EXPECT_FALSE(root.TakeChanged());

    root.SetChild("g", nullptr);
    root.Flip();
    EXPECT_TRUE(root.TakeChanged()) << "a removal";
}

TEST_F(TalivenLayerTest, TextContentIsNeverSplit)
{
    auto text = std::make_shared<Marker>(&drawn, "text");
    // The last argument marks the content as text. Both pages then share one object, so
    // ApplyAttributes writes to it directly and top is 9 without a flip.
    CTalivenLayer layer(nullptr, text, true);
    EXPECT_TRUE(layer.IsText());
    layer.ApplyAttributes({{"top", "9"}});
    EXPECT_FALSE(layer.IsSplit());
    EXPECT_EQ(text->GetTop(), 9);
}

TEST_F(TalivenLayerTest, FlipOfAJoinedNodeStillVisitsItsChildren)
{
    auto leaf = Leaf("a");
    root.SetChild("a", leaf);
    root.Flip();
    // This splits the leaf alone; its parent stays joined. Flip has to go down to the children
    // even so, or left would remain 3 on the next page and 0 on the shown one.
    leaf->ApplyAttributes({{"left", "3"}});
    ASSERT_FALSE(root.IsSplit());
    root.Flip();
    EXPECT_FALSE(leaf->IsSplit());
    EXPECT_EQ(leaf->GetLeft(), 3);
}

TEST_F(TalivenLayerTest, ClonedContainerDrawsItsOwnChildrenAfterTheOriginalIsGone)
{
    std::unique_ptr<IDisplayObject> copy;
    {
        auto group = std::make_shared<CTalivenLayer>(nullptr);
        group->SetChild("a", Leaf("a"));
        group->Flip();
        group->SetLeft(4);
        // Clone(true) takes over the children and the left of 4, Clone(false) starts without
        // children. The group dies at the end of this block, so the copy has to hold its children
        // itself to draw them afterwards.
        copy.reset(group->Clone(true));
        std::unique_ptr<IDisplayObject> fresh(group->Clone(false));
        EXPECT_EQ(dynamic_cast<CTalivenLayer*>(fresh.get())->GetShownChildren().size(), 0u);
    }
    EXPECT_EQ(copy->GetLeft(), 4);
    drawn.clear();
    copy->Draw(identity, 255.0f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"a"}));
}

TEST_F(TalivenLayerTest, CollectLayersGivesFullDottedIds)
{
    root.SetChild("ui.button.1", Leaf("1"));
    root.SetChild("ui.button.2", Leaf("2"));
    root.SetChild("bg", Leaf("bg"));
    CTalivenLayer::LayerMap all;
    // Nothing was flipped, so the next page is what gets listed. An empty prefix takes the whole
    // tree without the root itself, and the containers made on the way are included.
    root.CollectLayers("", all);
    std::vector<std::string> names;
    for (const auto& entry : all) {
        names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "ui", "ui.button", "ui.button.1", "ui.button.2"}));
    CTalivenLayer::LayerMap some;
    // The layer named by the prefix counts as well: "ui.button" and its two children make 3.
    root.CollectLayers("ui.button", some);
    EXPECT_EQ(some.size(), 3u);
    EXPECT_EQ(some.count("ui.button.2"), 1u);
    CTalivenLayer::LayerMap none;
    root.CollectLayers("nope", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(TalivenLayerTest, TweensAreFinishedStoppedAndMakeTheNextPageBusy)
{
    auto leaf = Leaf("a");
    root.SetChild("g.a", leaf);
    int value = 0;
    const unsigned id = RegisterTween(new TTween<int>([&](int v) { value = v; }, 0, 100, 1000, 0));
    leaf->AddTween(id);
    // The tween hangs on a leaf two levels down, and asking the root finds it. Hiding the leaf
    // takes its tween out of this answer, as the next check shows.
    EXPECT_TRUE(root.IsNextPageChanged());
    leaf->SetVisible(false);
    EXPECT_FALSE(leaf->IsNextPageChanged());
    leaf->SetVisible(true);
    // No pass has run, so the tween never wrote a value; finishing it jumps straight to 100 and
    // empties the leaf's list of ids.
    leaf->FinishTweens();
    EXPECT_EQ(value, 100);
    EXPECT_TRUE(leaf->GetTweenIds().empty());

    const unsigned second = RegisterTween(new TTween<int>([&](int v) { value = v; }, 0, 50, 1000, 0));
    {
        // The layer dies at the end of this block and stops its tween. Had the tween still run,
        // its first update would have written 0, so the value of 100 below proves that it did not.
        auto doomed = Leaf("b");
        doomed->AddTween(second);
    }
    UpdateAllTweens(5000);
    EXPECT_FALSE(IsTweenRegistered(second));  // stopped by the layer's end, deleted by the pass
    EXPECT_EQ(value, 100);
    EXPECT_FALSE(root.IsNextPageChanged());
}

TEST_F(TalivenLayerTest, EventSwitchAndDragSuspensionReachTheSubtree)
{
    auto a = MakeLayer(MakeSurface(2, 2, ISurface::PIXEL_BITS_32));
    auto b = MakeLayer(MakeSurface(2, 2, ISurface::PIXEL_BITS_32));
    a->SetDraggable(true);
    root.SetChild("g.a", std::make_shared<CTalivenLayer>(nullptr, std::shared_ptr<ILayer>(a)));
    root.SetChild("b", std::make_shared<CTalivenLayer>(nullptr, std::shared_ptr<ILayer>(b)));
    root.Flip();
    // The switch is set on the root only. It has to pass through the container "g" to reach a, and
    // it reaches b directly.
    root.SetEventEnabled(ILayer::EVENT_CLICK, false);
    EXPECT_FALSE(a->IsEventEnabled(ILayer::EVENT_CLICK));
    EXPECT_FALSE(b->IsEventEnabled(ILayer::EVENT_CLICK));

    root.SuspendDrag(true);
    EXPECT_FALSE(a->GetDraggable());
    EXPECT_FALSE(b->GetDraggable());
    root.SuspendDrag(false);
    EXPECT_TRUE(a->GetDraggable());
    EXPECT_FALSE(b->GetDraggable());  // only what was suspended comes back
}

TEST_F(TalivenLayerTest, ImageNodeForwardsTheLayerInterfaceToBothPages)
{
    auto image = MakeSurface(2, 2, ISurface::PIXEL_BITS_32);
    auto node = std::make_shared<CTalivenLayer>(nullptr, std::shared_ptr<ILayer>(MakeLayer(image)));
    EXPECT_EQ(node->GetSurface(), image);
    EXPECT_EQ(node->GetWidth(), 2);
    node->ApplyAttributes({{"left", "1"}});
    // The node is split at this point, so the threshold has to be written to both pages, or the
    // flip would bring back the old one.
    node->SetClickThreshold(9);
    auto* next = dynamic_cast<ILayer*>(node->GetNextContent());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetClickThreshold(), 9);
    EXPECT_EQ(node->GetClickThreshold(), 9);
    EXPECT_EQ(root.GetSurface(), nullptr);  // containers have no image
    // A container has no image layer to keep the value, so the call has no effect and the getter
    // still answers 0.
    root.SetClickThreshold(3);
    EXPECT_EQ(root.GetClickThreshold(), 0);
}

// Scene layers hand the cache references of their images and masks back exactly once.
class SceneSurfaceTest : public LayerFixture {
protected:
    void SetUp() override
    {
        LayerFixture::SetUp();
        Png("a.png", PNG_COLOR_TYPE_RGB_ALPHA);
        Png("b.png", PNG_COLOR_TYPE_RGB_ALPHA);
        Png("m.png", PNG_COLOR_TYPE_GRAY);
        loaders.AddLoader(new CPng);
        cache = std::make_shared<CSurfaceManager>(&surfaces, &loaders, 0);
    }
    // Returns void because ASSERT_TRUE leaves by a plain return. A failed write thus ends this
    // helper only, not the test.
    void Png(const std::string& name, int colorType)
    {
        pngfixture::Image im;
        im.width = 2;
        im.height = 2;
        im.colorType = colorType;
        pngfixture::Pattern(im, 3);
        ASSERT_TRUE(pngfixture::Write(dir.File(name), im));
    }
    // Each call adds one reference to the cache's own count, which must be given back through the
    // cache. Dropping the shared_ptr does not lower that count.
    std::shared_ptr<ISurface> Get(const std::string& name)
    {
        auto s = cache->Get(dir.File(name));
        EXPECT_TRUE(s) << name;
        return s;
    }
    std::shared_ptr<ILayer> ImageLayer(const std::string& image, const std::string& mask = "")
    {
        std::shared_ptr<ILayer> layer = MakeLayer(Get(image));
        if (!mask.empty()) {
            layer->SetMaskSurface(Get(mask));
            EXPECT_TRUE(layer->GetMaskSurface());
        }
        return layer;
    }
    // This is the cache's count, not the number of shared_ptr owners.
    int Count(const std::shared_ptr<ISurface>& s) { return cache->GetRefCount(s.get()); }

    // The order of these members matters: loaders is given a pointer to files, and cache pointers
    // to surfaces and loaders. Members die in reverse order, so cache, declared last, lets go of
    // its share before the objects it was given.
    pngfixture::TempDir dir;
    CFileFactory files;
    CSurfaceFactory surfaces;
    CGraphicLoaders loaders{&files};
    std::shared_ptr<CSurfaceManager> cache;
};

TEST_F(SceneSurfaceTest, SplitNodeReleasesItsImageAndMaskOnce)
{
    auto keeper = Get("a.png");  // another holder of the same picture
    auto layer = ImageLayer("a.png", "m.png");
    auto mask = layer->GetMaskSurface();
    ASSERT_EQ(Count(keeper), 2);
    {
        CTalivenLayer root(cache);
        root.SetChild("pic", std::make_shared<CTalivenLayer>(cache, layer));
        root.Flip();
        std::shared_ptr<CTalivenLayer> pic;
        ASSERT_EQ(root.FindLayer("pic", pic), 0);
        // The split leaves two pages naming the same image and mask, though only one reference of
        // each was taken. The node must return one, not one per page: a.png goes from 2 to 1 and
        // the mask from 1 to 0. A second release would take away the reference of keeper.
        pic->ApplyAttributes({{"alpha", "10"}});
        ASSERT_TRUE(pic->IsSplit());
    }
    EXPECT_EQ(Count(keeper), 1);
    EXPECT_EQ(Count(mask), 0);
    EXPECT_EQ(cache->GetActive().size(), 1u);
}

TEST_F(SceneSurfaceTest, NewImageReleasesTheMaskItDrops)
{
    auto node = std::make_shared<CTalivenLayer>(cache, ImageLayer("a.png", "m.png"));
    auto mask = node->GetMaskSurface();
    ASSERT_EQ(Count(mask), 1);
    auto old = node->GetSurface();
    cache->Release(old.get());  // the caller answers for the image it replaces
    // A new image drops the old mask, and the node releases that mask itself, so its count falls
    // from 1 to 0.
    node->SetSurface(Get("b.png"));
    EXPECT_EQ(Count(mask), 0);
    node->SetMaskSurface(nullptr);  // nothing left to release
    // Holding the surface here keeps the pointer valid for Count after the node is gone. The copy
    // adds nothing to the cache's count.
    auto b = node->GetSurface();
    node.reset();
    EXPECT_EQ(Count(b), 0);
    EXPECT_TRUE(cache->GetActive().empty());
}

TEST_F(SceneSurfaceTest, AnimationFramesReleaseEachOfTheirReferences)
{
    auto animation = std::make_shared<CAnimationLayer>();
    animation->SetFirstFrame(ImageLayer("a.png", "m.png"));
    animation->AddFrame(ImageLayer("a.png"), 100);
    animation->AddFrame(ImageLayer("b.png"), 200);
    // An empty frame is allowed and takes no reference, so a.png stands at 2, from the first frame
    // and the one at 100.
    animation->AddFrame(nullptr, 300);
    // Read from the active map because Get would add a reference and spoil the counts.
    auto a = cache->GetActive().at(dir.File("a.png"));
    ASSERT_EQ(Count(a), 2);
    auto node = std::make_shared<CTalivenLayer>(cache, std::shared_ptr<IDisplayObject>(animation));
    node->ApplyAttributes({{"left", "4"}});  // split: both pages share the frames

    // A frame replaced in the next page only is given back when the flip drops the old page.
    auto* next = dynamic_cast<CAnimationLayer*>(node->GetContentForWrite());
    ASSERT_NE(next, nullptr);
    // Replaces the b.png frame at 200 on the next page. This Get raises a.png from 2 to 3, and
    // b.png keeps its reference as long as the shown page still uses it.
    next->AddFrame(ImageLayer("a.png"), 200);
    auto b = cache->GetActive().at(dir.File("b.png"));
    node->Flip();
    EXPECT_EQ(Count(b), 0);
    EXPECT_EQ(Count(a), 3);
    // The node returns the remaining references, three of a.png and one of the mask, and next
    // points into what it held, so next must not be used from here on.
    node.reset();
    animation.reset();
    next = nullptr;
    EXPECT_TRUE(cache->GetActive().empty());
}

} // namespace
