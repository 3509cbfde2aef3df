/*
 * Exercises the named-value store through its shared instance. The fixture destroys and refetches
 * that instance before each test, so a value set in one test cannot be read by the next. Plain
 * getters answer an absent name with a default, while the TryGet calls report absence in their
 * return value.
 */
#include "base/CDynamicVariables.h"

#include <gtest/gtest.h>

using taliven::CDynamicVariables;

namespace {

class DynamicVariablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDynamicVariables::DestroyInstance();
        store = CDynamicVariables::GetInstance();
    }
    void TearDown() override { CDynamicVariables::DestroyInstance(); }

    CDynamicVariables* store = nullptr;
};

TEST_F(DynamicVariablesTest, AbsentNamesReadAsDefaults)
{
    EXPECT_FALSE(store->GetBool("ini.ScreenSaver"));
    EXPECT_EQ(store->GetInt("ini.Width"), 0);
    EXPECT_EQ(store->GetString("GameDataPath"), "");
}

TEST_F(DynamicVariablesTest, TryGetLeavesOutUntouchedWhenAbsent)
{
    std::string text = "keep";
    bool flag = true;
    CDynamicVariables::StringMap map{{"a", "1"}};
    // TryGet returns true when the name is absent, so a true here means nothing was found and the
    // output must keep its old content.
    EXPECT_TRUE(store->TryGetString("SaveDataPath", text));
    EXPECT_TRUE(store->TryGetBool("OpenGLES2Capable", flag));
    EXPECT_TRUE(store->TryGetStringMap("ApplicationArguments", map));
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(flag);
    EXPECT_EQ(map.size(), 1u);
}

TEST_F(DynamicVariablesTest, TryGetCopiesPresentValues)
{
    // An empty string and false count as stored values, not as absence: the calls below return
    // false and overwrite "old" and true.
    store->SetString("SaveDataPath", "");
    store->SetBool("flag", false);
    store->SetStringMap("ApplicationArguments", {{"fsr", ""}, {"0", "game"}});

    std::string text = "old";
    bool flag = true;
    CDynamicVariables::StringMap map{{"stale", "x"}};
    EXPECT_FALSE(store->TryGetString("SaveDataPath", text));
    EXPECT_FALSE(store->TryGetBool("flag", flag));
    EXPECT_FALSE(store->TryGetStringMap("ApplicationArguments", map));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(flag);
    // The output map is replaced, not merged into, so the "stale" entry is gone.
    EXPECT_EQ(map, (CDynamicVariables::StringMap{{"0", "game"}, {"fsr", ""}}));
}

TEST_F(DynamicVariablesTest, SettingAgainReplacesTheValue)
{
    store->SetInt("ini.Width", 800);
    store->SetInt("ini.Width", 1024);
    EXPECT_EQ(store->GetInt("ini.Width"), 1024);
}

TEST_F(DynamicVariablesTest, ValueReadsBackOnlyUnderItsOwnType)
{
    store->SetString("ini.Boot", "main.iet");
    // A name holds one value whatever its type, so the int displaces the string. Reading it as
    // another type throws instead of giving the default of an absent name.
    store->SetInt("ini.Boot", 3);
    EXPECT_EQ(store->GetInt("ini.Boot"), 3);
    EXPECT_THROW(store->GetString("ini.Boot"), std::bad_any_cast);
    EXPECT_THROW(store->GetBool("ini.Boot"), std::bad_any_cast);
}

TEST_F(DynamicVariablesTest, NamesAreCaseSensitive)
{
    store->SetInt("ini.Width", 800);
    EXPECT_EQ(store->GetInt("ini.width"), 0);
}

TEST_F(DynamicVariablesTest, DestroyThenGetGivesEmptyStore)
{
    store->SetInt("ini.Width", 800);
    CDynamicVariables::DestroyInstance();
    // Destroying twice in a row must do no harm. The store pointer was taken before the destroy,
    // so the check fetches the instance again.
    CDynamicVariables::DestroyInstance();
    EXPECT_EQ(CDynamicVariables::GetInstance()->GetInt("ini.Width"), 0);
}

} // namespace
