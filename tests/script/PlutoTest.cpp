#include "script/Pluto.h"
#include "script/LuaBinding.h"

#include <gtest/gtest.h>

#include <string>

namespace taliven {
namespace {

// A bare state with the standard libraries and pluto, plus Lua helpers for the checks.
class PlutoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = luaL_newstate();
        luaL_openlibs(state);
        OpenPluto(state);
        Run("function roundtrip(v, perms, unperms)\n"
            "  return pluto.unpersist(unperms or {}, pluto.persist(perms or {}, v)) end\n"
            "function same(a, b, seen)\n"
            "  if type(a) ~= type(b) then return false end\n"
            "  if type(a) == 'function' then return true end\n"
            "  if type(a) ~= 'table' then return a == b or (a ~= a and b ~= b) end\n"
            "  seen = seen or {} if seen[a] then return seen[a] == b end seen[a] = b\n"
            "  for k, v in pairs(a) do if type(k) ~= 'table' and not same(v, rawget(b, k), seen) then return false end end\n"
            "  for k in pairs(b) do if rawget(a, k) == nil and type(k) ~= 'table' then return false end end\n"
            "  return same(getmetatable(a), getmetatable(b), seen) end");
    }
    void TearDown() override { lua_close(state); }

    void Run(const std::string& code)
    {
        ASSERT_EQ(luaL_dostring(state, code.c_str()), 0) << code << ": " << lua_tostring(state, -1);
        lua_settop(state, 0);
    }
    // The error text of code that must fail.
    std::string Fails(const std::string& code)
    {
        if (luaL_dostring(state, code.c_str()) == 0) {
            lua_settop(state, 0);
            return "(no error)";
        }
        std::string text = lua::ErrorText(state, -1);
        lua_settop(state, 0);
        return text;
    }
    // The persisted bytes of the value that `code` returns.
    std::string Persisted(const std::string& code)
    {
        EXPECT_EQ(luaL_dostring(state, ("return pluto.persist({}, " + code + ")").c_str()), 0);
        size_t size = 0;
        const char* data = lua_tolstring(state, -1, &size);
        std::string bytes(data, size);
        lua_settop(state, 0);
        return bytes;
    }
    // Unpersists bytes in protected mode; true when it succeeded.
    bool Unpersist(const std::string& bytes)
    {
        lua_getglobal(state, "pluto");
        lua_getfield(state, -1, "unpersist");
        lua_newtable(state);
        lua_pushlstring(state, bytes.data(), bytes.size());
        const bool ok = lua_pcall(state, 2, 1, 0) == 0;
        lua_settop(state, 0);
        return ok;
    }

    lua_State* state = nullptr;
};

TEST_F(PlutoTest, PlainValuesRoundTrip)
{
    Run("for _, v in ipairs({true, false, 0, -1.5, 1/0, -1/0, 2^53, 1e-300, '', 'a\\0b', string.rep('x', 70000)}) do\n"
        "  assert(same(roundtrip(v), v), tostring(v)) end\n"
        "assert(roundtrip(nil) == nil)\n"
        "local nan = roundtrip(0/0) assert(nan ~= nan)");
}

TEST_F(PlutoTest, TablesKeepCyclesSharingAndMetatables)
{
    Run("local shared = {1, 2, 3}\n"
        "local mt = {__index = function(t, k) return k .. '!' end}\n"
        "local t = {a = shared, b = shared, [shared] = 'key', list = {10, 20, {30}}, [1.5] = true, [false] = 'f'}\n"
        "t.self = t setmetatable(t, mt) t.mt = mt\n"
        "local r = roundtrip(t)\n"
        "assert(r ~= t and r.self == r and r.a == r.b and r[r.a] == 'key')\n"
        "assert(r.list[3][1] == 30 and r[1.5] == true and r[false] == 'f')\n"
        "assert(getmetatable(r) == r.mt and r.missing == 'missing!')\n"
        "assert(same(r, t))");
}

TEST_F(PlutoTest, FunctionsKeepTheirUpvaluesAndEnvironment)
{
    Run("local function counter() local n = 0 return function() n = n + 1 return n end end\n"
        "local c = counter() c() c()\n"
        "local r = roundtrip(c) assert(r() == 3 and r() == 4 and c() == 3)\n"
        "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
        "assert(roundtrip(fib)(10) == 55)\n"
        "local data = {x = 5} local function get() return data end\n"
        "local pair = roundtrip({get = get, data = data}) assert(pair.get() == pair.data)\n"
        "GLOBAL_VALUE = 7 assert(roundtrip(function() return GLOBAL_VALUE end)() == 7)\n"
        "local env = {y = 9} local f = setfenv(function() return y end, env)\n"
        "local g = roundtrip(f) assert(g() == 9 and getfenv(g) ~= env and getfenv(g).y == 9)\n"
        "assert(select('#', roundtrip(function(...) return ... end)(1, nil, 3)) == 3)");
}

TEST_F(PlutoTest, PermanentsAreWrittenAsTheirKeys)
{
    Run("local t = {p = print, s = string, f = function() return print end}\n"
        "local text = pluto.persist({[print] = 'print', [string] = 2}, t)\n"
        "assert(not pcall(pluto.persist, {}, string))\n"
        "local r = pluto.unpersist({print = print, [2] = string}, text)\n"
        "assert(r.p == print and r.s == string and r.f() == print)");
    EXPECT_NE(Fails("pluto.unpersist({}, pluto.persist({[print] = 'print'}, {print}))").find("permanent not found"),
              std::string::npos);
    EXPECT_NE(Fails("pluto.persist({[print] = {}}, print)").find("permanent key"), std::string::npos);
}

TEST_F(PlutoTest, RefusesWhatItCannotKeep)
{
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"coroutine.create(function() end)", "cannot persist a coroutine"},
        {"newproxy(true)", "cannot persist a userdata"},
        {"io.stdout", "cannot persist a userdata"},
        {"{f = print}", "cannot persist a C function"},
        {"{deep = {{{coroutine.create(function() end)}}}}", "cannot persist a coroutine"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Fails(std::string("pluto.persist({}, ") + c.value + ")").find(c.message), std::string::npos)
            << c.value << ": " << Fails(std::string("pluto.persist({}, ") + c.value + ")");
    }
    EXPECT_NE(Fails("pluto.persist(nil, 1)").find("table expected"), std::string::npos);
    EXPECT_NE(Fails("pluto.persist({})").find("value expected"), std::string::npos);
    EXPECT_NE(Fails("pluto.unpersist({}, 5)").find("string expected"), std::string::npos);
}

TEST_F(PlutoTest, NestingIsLimitedBothWays)
{
    Run("function chain(n) local t = {} for i = 1, n do t = {t} end return t end\n"
        "assert(roundtrip(chain(900)))");
    EXPECT_NE(Fails("pluto.persist({}, chain(5000))").find("deeper"), std::string::npos);

    // A stream that opens tables far deeper than the limit and never closes them.
    std::string deep(pluto::kMagic, sizeof pluto::kMagic);
    deep.append(100000, static_cast<char>(pluto::TAG_TABLE));
    EXPECT_FALSE(Unpersist(deep));
}

TEST_F(PlutoTest, SurvivesEveryTruncationAndByteFlip)
{
    const std::string bytes =
        Persisted("(function() local t = {s = 'text', n = 1.25, b = true} t.t = t setmetatable(t, {x = t})\n"
                  "  local up = {} t.f = function(a) return up, a, 'k', 2 end t.g = t.f return t end)()");
    ASSERT_TRUE(Unpersist(bytes));
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(Unpersist(bytes.substr(0, length))) << length;
    }
    EXPECT_FALSE(Unpersist(bytes + '\0'));
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ mask);
            // A flip may still read as some value; a refusal is an ordinary error with a message,
            // never a failed allocation sized by damaged data.
            lua_getglobal(state, "pluto");
            lua_getfield(state, -1, "unpersist");
            lua_newtable(state);
            lua_pushlstring(state, changed.data(), changed.size());
            const int status = lua_pcall(state, 2, 1, 0);
            if (status != 0) {
                EXPECT_EQ(status, LUA_ERRRUN) << "byte " << i << " mask " << int(mask);
                EXPECT_EQ(lua_type(state, -1), LUA_TSTRING) << "byte " << i << " mask " << int(mask);
            }
            lua_settop(state, 0);
        }
    }
    // None of it harmed the state: the intact bytes still read back.
    EXPECT_TRUE(Unpersist(bytes));
}

TEST_F(PlutoTest, RefusesBadLengthsReferencesAndChunks)
{
    auto stream = [](std::initializer_list<int> body) {
        std::string bytes(pluto::kMagic, sizeof pluto::kMagic);
        for (int byte : body) {
            bytes.push_back(static_cast<char>(byte));
        }
        return bytes;
    };
    EXPECT_TRUE(Unpersist(stream({pluto::TAG_STRING, 2, 0, 0, 0, 'o', 'k'})));
    EXPECT_FALSE(Unpersist(stream({pluto::TAG_STRING, 0xFF, 0xFF, 0xFF, 0xFF, 'x'})));
    EXPECT_FALSE(Unpersist(stream({pluto::TAG_FUNCTION, 0xFF, 0xFF, 0xFF, 0x7F})));
    EXPECT_FALSE(Unpersist(stream({pluto::TAG_REFERENCE, 1, 0, 0, 0})));
    EXPECT_FALSE(Unpersist(stream({pluto::TAG_TABLE, pluto::TAG_REFERENCE, 2, 0, 0, 0, pluto::TAG_TRUE, 0, 0})));
    EXPECT_TRUE(Unpersist(stream({pluto::TAG_TABLE, pluto::TAG_REFERENCE, 1, 0, 0, 0, pluto::TAG_TRUE, 0, 0})));
    EXPECT_FALSE(Unpersist(stream({pluto::TAG_TABLE, 0, pluto::TAG_TRUE})));
    EXPECT_FALSE(Unpersist(stream({0x42})));
    EXPECT_FALSE(Unpersist("PLU"));
    EXPECT_FALSE(Unpersist("XXXX\x00"));

    // A real chunk is accepted; one whose counts claim more than is there is not.
    const std::string bytes = Persisted("function() return 'k' end");
    ASSERT_TRUE(Unpersist(bytes));
    const size_t chunkAt = sizeof pluto::kMagic + 5;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[sizeof pluto::kMagic + 1 + i])) << (8 * i);
    }
    const std::string chunk = bytes.substr(chunkAt, length);
    int upvalues = -1;
    ASSERT_TRUE(pluto::CheckChunk(chunk.data(), chunk.size(), upvalues));
    EXPECT_EQ(upvalues, 0);
    for (size_t cut = 0; cut < chunk.size(); ++cut) {
        EXPECT_FALSE(pluto::CheckChunk(chunk.data(), cut, upvalues)) << cut;
    }
    std::string wrongHeader = chunk;
    wrongHeader[8] = 4;  // another size_t width
    EXPECT_FALSE(pluto::CheckChunk(wrongHeader.data(), wrongHeader.size(), upvalues));
    EXPECT_FALSE(pluto::CheckChunk((chunk + "x").data(), chunk.size() + 1, upvalues));
}

} // namespace
} // namespace taliven
