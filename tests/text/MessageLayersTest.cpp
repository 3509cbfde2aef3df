/*
 * Checks how CMessageLayers creates, places and replaces the text renderers it keeps under string
 * ids. SelectMessageLayer makes an id current, and its second argument decides about the scene: 1
 * puts the id's layer among the root layer's next children, -1 takes it out, and 0 leaves a known
 * id where it is. The tests follow this through the entries' layered flag, the root's children and
 * the address of the current renderer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "base/CFileFactory.h"
#include "text/CLinkableTextRenderer.h"
#include "text/CMessageLayers.h"

namespace taliven {
namespace {

class MessageLayersTest : public ::testing::Test {
protected:
    MessageLayersTest()
        : renderer(std::make_shared<CNullRenderer>()), layerFactory(renderer),
          manager(std::make_shared<CSurfaceManager>(&surfaces, nullptr, 0)), root(manager),
          layers(&layerFactory, &surfaces, &files, manager, &root)
    {
    }
    bool InNextPage(const std::string& id) const { return root.GetNextChildren().count(id) != 0; }

    // Members are built in this order and destroyed in reverse. layers is given pointers to
    // several of the others, so it has to stay last.
    std::shared_ptr<CNullRenderer> renderer;
    CLayerFactory layerFactory;
    CSurfaceFactory surfaces;
    CFileFactory files;
    std::shared_ptr<CSurfaceManager> manager;
    CTalivenLayer root;
    CMessageLayers layers;
};

TEST_F(MessageLayersTest, NewIdsAreMadeInOrOutOfTheScene)
{
    // Set before the first selection, because a renderer gets its charset when its id is made.
    layers.charset = 2;
    layers.SelectMessageLayer("a", 0);
    ASSERT_TRUE(layers.GetCurrent());
    EXPECT_EQ(layers.GetCurrent()->GetCharset(), 2);
    EXPECT_FALSE(layers.GetEntries().at("a").layered);
    EXPECT_FALSE(InNextPage("a"));
    layers.SelectMessageLayer("b", 1);
    EXPECT_TRUE(layers.GetEntries().at("b").layered);
    EXPECT_TRUE(InNextPage("b"));
    EXPECT_NE(layers.Find("a"), layers.Find("b"));
    // Negative on an id outside the scene only keeps it outside.
    layers.SelectMessageLayer("a", -1);
    EXPECT_FALSE(InNextPage("a"));
    EXPECT_EQ(layers.GetCurrent(), layers.Find("a"));
}

TEST_F(MessageLayersTest, ReselectingALayeredIdCopiesTheRendererWithItsText)
{
    layers.SelectMessageLayer("m", 1);
    CLinkableTextRenderer* before = layers.GetCurrent();
    // A width of 300 and a line index of 1 mark this renderer, so that its state can be recognised
    // in the copy.
    before->GetProperty().width = 300;
    before->NewLine();
    layers.SelectMessageLayer("m", 1);
    CLinkableTextRenderer* after = layers.GetCurrent();
    // The second selection replaced the renderer, so the old pointer is only compared here and no
    // longer followed.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetLineIndex(), 1);
    EXPECT_EQ(after->GetProperty().width, 300);
    EXPECT_TRUE(InNextPage("m"));
    layers.SelectMessageLayer("m", -1);
    EXPECT_FALSE(InNextPage("m"));
    EXPECT_FALSE(layers.GetEntries().at("m").layered);
    EXPECT_EQ(layers.GetCurrent()->GetLineIndex(), 1);
    // Zero changes nothing but the current renderer.
    CLinkableTextRenderer* kept = layers.GetCurrent();
    layers.SelectMessageLayer("m", 0);
    EXPECT_EQ(layers.GetCurrent(), kept);
}

} // namespace
} // namespace taliven
