/*
 * Tests two parts of picture loading: the registry that chooses a loader for a file, and the cache
 * that shares loaded surfaces by name. The registry tests use tag loaders and a recording file
 * factory, which log each open and each load attempt, so the exact search order can be compared.
 * The cache tests write real PNG files of 16 bytes of pixels each, which makes the byte budget
 * easy to count. Loading functions return false on success and true on failure, whereas the
 * cache's Get returns a null pointer on failure.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "PngFixtures.h"
#include "base/CFileFactory.h"

using namespace taliven;

namespace {

struct Log {
    std::vector<std::string> opened; // every name a reader was asked to open
    std::vector<std::string> calls;  // "loader@position"
};

class RecordingFile : public CFile {
public:
    explicit RecordingFile(Log& l) : log(l) {}
    bool Open(const std::string& name) override
    {
        // Logged before the attempt, so names that do not exist appear too. The folder is dropped
        // because it belongs to the temporary directory.
        log.opened.push_back(std::filesystem::path(name).filename().string());
        return CFile::Open(name);
    }
    Log& log;
};

class RecordingFactory : public CFileFactory {
public:
    explicit RecordingFactory(Log& l) : log(l) {}
    std::unique_ptr<CFile> Create() override { return std::make_unique<RecordingFile>(log); }
    Log& log;
};

// Decodes a file whose first bytes are its tag, into a 1 x 1 surface; reads 4 bytes either way.
class TagLoader : public IGraphicLoader {
public:
    TagLoader(std::string t, std::vector<std::string> e, Log& l) : tag(std::move(t)), extensions(std::move(e)), log(l) {}
    void GetExtensions(std::vector<std::string>& out) override { out = extensions; }
    bool Load(ISurface* target, CFile& file) override
    {
        // The position is logged before reading, which shows whether the registry rewound the file
        // for this loader.
        log.calls.push_back(tag + "@" + std::to_string(file.Tell()));
        char head[4] = {};
        // Reads before deciding, so a loader that refuses the file still leaves the position
        // moved, and the next one depends on the rewind.
        file.Read(head, 4);
        if (std::string(head, 2) != tag)
            return true;
        return target->Init(1, 1, ISurface::PIXEL_BITS_32, 0);
    }
    std::string tag;
    std::vector<std::string> extensions;
    Log& log;
};

struct RegistryFixture : ::testing::Test {
    // The loggers keep references to log, so log has to be declared before the factory and the
    // loaders: members are built in order of declaration and destroyed in reverse.
    RegistryFixture() : factory(log), loaders(&factory)
    {
        loaders.AddLoader(new TagLoader("L1", {"x1", "y1"}, log));
        loaders.AddLoader(new TagLoader("L2", {"x2"}, log));
    }
    void Make(const std::string& name, const std::string& content)
    {
        pngfixture::WriteBytes(dir.File(name), {content.begin(), content.end()});
    }
    bool LoadName(const std::string& name)
    {
        // Assigned in place, so the references held by the factory and the loaders stay valid
        // while the entries of earlier loads go.
        log = {};
        return loaders.LoadFile(&surface, dir.File(name));
    }
    using Names = std::vector<std::string>;
    pngfixture::TempDir dir;
    Log log;
    RecordingFactory factory;
    CGraphicLoaders loaders;
    CSurface surface;
};

} // namespace

TEST_F(RegistryFixture, KnownExtensionPicksItsLoaderFirst)
{
    Make("f.x2", "L2..");
    ASSERT_FALSE(LoadName("f.x2"));
    // The single entry shows that the extension led straight to L2, without offering the file to
    // L1.
    EXPECT_EQ(log.calls, (Names{"L2@0"}));
    EXPECT_EQ(surface.GetWidth(), 1);
}

TEST_F(RegistryFixture, ExtensionsCompareExactlyAndEveryLoaderStartsAtTheBeginning)
{
    Make("f.X2", "L2..");
    ASSERT_FALSE(LoadName("f.X2"));
    // Not chosen by extension (the file system matches names without regard to case, the registry
    // does not); the fall-back offers the file to each loader, rewound each time.
    EXPECT_EQ(log.calls, (Names{"L1@0", "L2@0"}));

    Make("f.x1", "L2..");
    ASSERT_FALSE(LoadName("f.x1"));
    // L1 is tried once for its extension and, having refused the content, again when the fall-back
    // goes through all the loaders.
    EXPECT_EQ(log.calls, (Names{"L1@0", "L1@0", "L2@0"}));
}

TEST_F(RegistryFixture, UnclaimedFileFallsBackToAddedExtensions)
{
    Make("bg.bmp", "junk");
    Make("bg.bmp.x2", "L2..");
    ASSERT_FALSE(LoadName("bg.bmp"));
    // The added extensions are tried only after both loaders refused the file itself. The names
    // ending in x1 and y1 do not exist, so they are opened without reaching a loader, and L2 runs
    // a second time on the last name.
    EXPECT_EQ(log.opened, (Names{"bg.bmp", "bg.bmp.x1", "bg.bmp.y1", "bg.bmp.x2"}));
    EXPECT_EQ(log.calls, (Names{"L1@0", "L2@0", "L2@0"}));
}

TEST_F(RegistryFixture, NameWithoutExtensionTriesEachLoadersExtensionsInOrder)
{
    Make("bg.y1", "L1..");
    ASSERT_FALSE(LoadName("bg"));
    // The search ends at the first file that loads, so x2 is not tried.
    EXPECT_EQ(log.opened, (Names{"bg", "bg.x1", "bg.y1"}));
    EXPECT_EQ(log.calls, (Names{"L1@0"}));

    EXPECT_TRUE(LoadName("missing"));
    EXPECT_EQ(log.opened, (Names{"missing", "missing.x1", "missing.y1", "missing.x2"}));
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(RegistryFixture, AddLoaderRefusesNullAndIgnoresDuplicates)
{
    EXPECT_TRUE(loaders.AddLoader(nullptr));
    auto* extra = new TagLoader("L3", {"x3"}, log);
    EXPECT_FALSE(loaders.AddLoader(extra));
    // Adding the same loader again reports success but must not enter it twice; a second entry
    // would log L3 twice below.
    EXPECT_FALSE(loaders.AddLoader(extra));
    Make("f.bin", "none");
    EXPECT_TRUE(LoadName("f.bin"));
    // The fall-back pass shows each loader once.
    EXPECT_EQ(log.calls, (Names{"L1@0", "L2@0", "L3@0"}));
    std::vector<std::string> ext = {"keep"};
    loaders.GetExtensions(ext);
    // The registry itself offers no extensions and leaves the caller's list as it was, rather than
    // clearing it.
    EXPECT_EQ(ext, (Names{"keep"}));
}

namespace {

// Images of 2 x 2 RGBA pixels: 16 bytes each.
struct CacheFixture : ::testing::Test {
    void Image(const std::string& name)
    {
        pngfixture::Image im;
        im.width = 2;
        im.height = 2;
        im.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        pngfixture::Pattern(im, 5);
        ASSERT_TRUE(pngfixture::Write(dir.File(name), im));
    }
    std::unique_ptr<CSurfaceManager> Manager(int budget)
    {
        auto loaders = std::make_unique<CGraphicLoaders>(&files);
        loaders->AddLoader(new CPng);
        // The manager gets a plain pointer, so the fixture keeps the registry alive. A second call
        // destroys the earlier one, after which a manager made before must not load anything more.
        registry = std::move(loaders);
        return std::make_unique<CSurfaceManager>(&surfaces, registry.get(), budget);
    }
    std::string Name(const std::string& n) const { return dir.File(n); }
    pngfixture::TempDir dir;
    CFileFactory files;
    CSurfaceFactory surfaces;
    std::unique_ptr<CGraphicLoaders> registry;
};

} // namespace

// The count is the manager's own, raised by Get and lowered by Release. It reaches 0 here although
// the test still holds two shared pointers to the surface.
TEST_F(CacheFixture, SameNameIsSharedAndCountedOnce)
{
    Image("a.png");
    auto cache = Manager(16);
    auto first = cache->Get(Name("a.png"));
    auto second = cache->Get(Name("a.png"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache->GetRefCount(first.get()), 2);
    EXPECT_EQ(cache->GetActive().size(), 1u);
    cache->Release(first.get());
    EXPECT_EQ(cache->GetRefCount(first.get()), 1);
    cache->Release(first.get());
    // 16 bytes held against a budget of 16: parked, which it would not be if counted twice.
    EXPECT_EQ(cache->GetRefCount(first.get()), 0);
    EXPECT_EQ(cache->GetCached().count(Name("a.png")), 1u);
    EXPECT_TRUE(cache->GetActive().empty());
}

TEST_F(CacheFixture, BudgetDecidesBetweenParkingAndFreeing)
{
    Image("a.png");
    // The image takes 16 bytes, so 15 and 16 lie on either side of the limit, and a total equal to
    // the budget still parks.
    for (int budget : {0, 15, 16, 1000}) {
        auto cache = Manager(budget);
        auto s = cache->Get(Name("a.png"));
        ASSERT_TRUE(s);
        std::weak_ptr<ISurface> watch = s;
        ISurface* raw = s.get();
        // The test lets go first, so the manager has the last reference; the weak pointer then
        // tells whether Release freed the surface or kept it. The plain pointer stays valid until
        // that call, as the surface is still active.
        s.reset();
        cache->Release(raw);
        const bool parked = budget >= 16;
        EXPECT_EQ(cache->GetCached().size(), parked ? 1u : 0u) << budget;
        EXPECT_EQ(watch.expired(), !parked) << budget;
    }
}

TEST_F(CacheFixture, ParkedSurfaceComesBackWithoutReadingTheFile)
{
    Image("a.png");
    auto cache = Manager(1000);
    auto s = cache->Get(Name("a.png"));
    ISurface* raw = s.get();
    cache->Release(raw);
    // With the file gone, Get can succeed only by handing back the parked surface. It also leaves
    // the parked list and starts again with a count of 1.
    std::filesystem::remove(Name("a.png"));
    auto again = cache->Get(Name("a.png"));
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(cache->GetRefCount(raw), 1);
    EXPECT_TRUE(cache->GetCached().empty());
    // Out of the release order too: a later trim must not drop the live surface.
    cache->Release(raw);
    EXPECT_EQ(cache->GetCached().size(), 1u);
}

TEST_F(CacheFixture, TrimRunsOnAMissAndFreesTheOldestFirst)
{
    for (const char* n : {"a.png", "b.png", "c.png", "d.png"})
        Image(n);
    auto cache = Manager(40);
    auto a = cache->Get(Name("a.png"));
    auto b = cache->Get(Name("b.png"));
    // The order of release decides the age: a is parked before b, so it is the first to go when
    // room is needed.
    cache->Release(a.get());
    cache->Release(b.get());
    EXPECT_EQ(cache->GetCached().size(), 2u);
    auto c = cache->Get(Name("c.png")); // 32 held, within budget: nothing trimmed; 48 after loading
    EXPECT_EQ(cache->GetCached().size(), 2u);
    auto again = cache->Get(Name("c.png")); // a hit never trims
    EXPECT_EQ(cache->GetCached().size(), 2u);
    // The trim comes before the load and makes no room for the new image, so loading d takes the
    // total from 32 to 48 again.
    auto d = cache->Get(Name("d.png")); // miss: 48 > 40, a goes; 32 <= 40 stops
    EXPECT_EQ(cache->GetCached().count(Name("a.png")), 0u);
    EXPECT_EQ(cache->GetCached().count(Name("b.png")), 1u);
}

TEST_F(CacheFixture, FailedGetChangesNothingAndUnknownReleasesAreIgnored)
{
    Image("a.png");
    auto cache = Manager(16);
    auto a = cache->Get(Name("a.png"));
    // A failed load must leave no entry behind, so a remains the one active surface.
    EXPECT_FALSE(cache->Get(Name("missing.png")));
    EXPECT_EQ(cache->GetActive().size(), 1u);
    CSurface stranger;
    cache->Release(&stranger);
    cache->Release(nullptr);
    EXPECT_EQ(cache->GetRefCount(a.get()), 1);
    cache->Release(a.get());
    // By now the surface is parked and has no count left to lower; the call must neither drop it
    // nor park it twice.
    cache->Release(a.get()); // already gone
    EXPECT_EQ(cache->GetCached().size(), 1u);
}

TEST_F(CacheFixture, PurgeDropsParkedSurfaces)
{
    Image("a.png");
    Image("b.png");
    auto cache = Manager(1000);
    // The temporary shared pointer ends with this statement, but the manager's active entry keeps
    // the surface alive, so the plain pointer can be passed to Release.
    ISurface* a = cache->Get(Name("a.png")).get();
    ISurface* b = cache->Get(Name("b.png")).get();
    cache->Release(a);
    cache->Release(b);
    cache->Purge(Name("a.png"));
    // Purging an unknown name does nothing.
    cache->Purge(Name("never.png"));
    EXPECT_EQ(cache->GetCached().size(), 1u);
    cache->PurgeAll();
    EXPECT_TRUE(cache->GetCached().empty());
    // Bytes were given back: with a budget of 16 a fresh image parks again.
    auto tight = Manager(16);
    ISurface* t = tight->Get(Name("a.png")).get();
    tight->Release(t);
    tight->PurgeAll();
    ISurface* t2 = tight->Get(Name("b.png")).get();
    // Had PurgeAll left the first image's 16 bytes in the total, this release would see 32 against
    // 16 and free the surface instead of parking it.
    tight->Release(t2);
    EXPECT_EQ(tight->GetCached().size(), 1u);
}
