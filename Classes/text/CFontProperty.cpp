/*
 * Carries one set of text display settings between three forms: numbered fields in a save archive,
 * the comma-separated text of a font tag, and the attribute map of a parsed tag. Every method
 * works on the member property. Write and Read mirror each other field by field, and ToString
 * writes the keys that SetFromAttributes looks up, so a new setting has to be added on both sides
 * of each pair. Both ways in, archive and attributes, pass through KeepLayoutInRange before the
 * values are used for layout.
 */
#include "text/CFontProperty.h"

#include <algorithm>
#include <cstdint>

#include "base/CSerializer.h"
#include "base/MbString.h"
#include "base/TextNumber.h"

namespace taliven {

namespace {

// Parsed as unsigned because a colour such as FF0000FF lies above the signed range; the cast keeps
// its 32 bits, so the field then holds a negative number.
int32_t ParseColor(const std::string& text)
{
    return static_cast<int32_t>(ParseLeadingUnsigned32(text, 16));
}

// Text is laid out in int pixels, these offsets added over characters and lines: values past any
// screen, from a tag or a save, are kept to a range in which those sums cannot overflow.
constexpr int32_t kMaxLayoutOffset = 0x7FFF;

// Only the offsets that layout adds up are limited: 40000 becomes 32767 and -40000 becomes -32767.
// Width, height, scales and alpha pass unchanged.
void KeepLayoutInRange(CTextProperty& p)
{
    for (int32_t* field : {&p.left, &p.top, &p.spaceTop, &p.spaceMiddle, &p.spaceBottom, &p.kerning, &p.rubyKerning})
        *field = std::clamp(*field, -kMaxLayoutOffset, kMaxLayoutOffset);
}

// The index is the layerMode value. Mode 3 has no word, so users of the table must test for null
// before reading an entry.
const char* const kLayerModeWords[] = {"normal", "add", "multiply", nullptr, "screen"};
// The index is the align value, 0 to 3, with no gaps.
const char* const kAlignWords[] = {"left", "center", "right", "equalize"};

// Pairs a word of the style attribute with the bits it sets; one table serves both writing and
// parsing, so the two cannot drift apart.
struct StyleWord {
    const char* word;
    int bits;
};
// In the order the text form writes them.
const StyleWord kStyleWords[] = {
    {"single", CTextProperty::STYLE_SINGLE},       {"shadow", CTextProperty::STYLE_SHADOW},
    {"outline", CTextProperty::STYLE_OUTLINE},     {"bold", CTextProperty::STYLE_BOLD},
    {"italic", CTextProperty::STYLE_ITALIC},       {"underline", CTextProperty::STYLE_UNDERLINE},
    {"strikeout", CTextProperty::STYLE_STRIKEOUT},
};

} // namespace

// The second argument is the field's number in the archive. Read has to use the same number and
// the same width for each field, and both methods visit the fields in the same order, which is not
// the order of the numbers.
void CFontProperty::Write(CSerializer& archive)
{
    CTextProperty& p = property;
    archive.WriteUInt32(p.left, 3);
    archive.WriteUInt32(p.top, 4);
    archive.WriteUInt32(p.width, 5);
    archive.WriteUInt32(p.height, 6);
    archive.WriteUInt32(p.entireAlpha, 10);
    archive.WriteUInt32(p.entireAnchorX, 7);
    archive.WriteUInt32(p.entireAnchorY, 8);
    archive.WriteByte(p.anchorCenter, 9);
    archive.WriteUInt32(p.entireXScale, 11);
    archive.WriteUInt32(p.entireYScale, 12);
    archive.WriteUInt32(p.entireRotate, 13);
    archive.WriteUInt32(p.layerMode, 14);
    archive.WriteByte(p.visible, 15);
    archive.WriteUInt32(p.alpha, 16);
    archive.WriteUInt32(p.xScale, 17);
    archive.WriteUInt32(p.yScale, 18);
    archive.WriteUInt32(p.rotate, 19);
    archive.WriteString(p.face, 1);
    archive.WriteString(p.rubyFace, 2);
    archive.WriteByte(p.size, 20);
    archive.WriteByte(p.rubySize, 21);
    archive.WriteUInt32(p.spaceTop, 22);
    archive.WriteUInt32(p.spaceMiddle, 23);
    archive.WriteUInt32(p.spaceBottom, 24);
    // The kerning fields carry 33 and 34 although they sit between 24 and 25; a further field
    // needs a number that is not yet taken.
    archive.WriteUInt32(p.kerning, 33);
    archive.WriteUInt32(p.rubyKerning, 34);
    archive.WriteUInt32(p.color, 25);
    archive.WriteUInt32(p.shadowColor, 26);
    archive.WriteUInt32(p.outlineColor, 27);
    archive.WriteUInt32(p.align, 28);
    archive.WriteUInt32(p.style, 29);
    archive.WriteByte(p.vertical, 30);
    archive.WriteByte(p.hung, 31);
}

void CFontProperty::Read(CSerializer& archive)
{
    CTextProperty& p = property;
    archive.ReadUInt32(p.left, 3);
    archive.ReadUInt32(p.top, 4);
    archive.ReadUInt32(p.width, 5);
    archive.ReadUInt32(p.height, 6);
    archive.ReadUInt32(p.entireAlpha, 10);
    archive.ReadUInt32(p.entireAnchorX, 7);
    archive.ReadUInt32(p.entireAnchorY, 8);
    archive.ReadByte(p.anchorCenter, 9);
    archive.ReadUInt32(p.entireXScale, 11);
    archive.ReadUInt32(p.entireYScale, 12);
    archive.ReadUInt32(p.entireRotate, 13);
    archive.ReadUInt32(p.layerMode, 14);
    archive.ReadByte(p.visible, 15);
    archive.ReadUInt32(p.alpha, 16);
    archive.ReadUInt32(p.xScale, 17);
    archive.ReadUInt32(p.yScale, 18);
    archive.ReadUInt32(p.rotate, 19);
    archive.ReadString(p.face, 1);
    archive.ReadString(p.rubyFace, 2);
    archive.ReadByte(p.size, 20);
    archive.ReadByte(p.rubySize, 21);
    archive.ReadUInt32(p.spaceTop, 22);
    archive.ReadUInt32(p.spaceMiddle, 23);
    archive.ReadUInt32(p.spaceBottom, 24);
    archive.ReadUInt32(p.kerning, 33);
    archive.ReadUInt32(p.rubyKerning, 34);
    archive.ReadUInt32(p.color, 25);
    archive.ReadUInt32(p.shadowColor, 26);
    archive.ReadUInt32(p.outlineColor, 27);
    archive.ReadUInt32(p.align, 28);
    archive.ReadUInt32(p.style, 29);
    archive.ReadByte(p.vertical, 30);
    archive.ReadByte(p.hung, 31);
    // Runs once all fields are in, since a save can hold any 32-bit value. The layer mode and
    // alignment are not limited here, which is why ToString checks them before using them as an
    // index.
    KeepLayoutInRange(p);
}

// Builds the tag name followed by key and value pairs, as in font,left,0,top,0 and so on. Values
// leave in the units a tag uses, not in those of the fields.
std::string CFontProperty::ToString() const
{
    const CTextProperty& p = property;
    std::string text = "font";
    // Each call puts its comma in front, so the text needs no special case for the first pair and
    // ends without a stray comma.
    const auto add = [&text](const char* key, const std::string& value) {
        text += ',';
        text += key;
        text += ',';
        text += value;
    };
    const auto addInt = [&add](const char* key, int32_t value) { add(key, IntToString(value)); };
    addInt("left", p.left);
    addInt("top", p.top);
    addInt("width", p.width);
    addInt("height", p.height);
    addInt("entirealpha", p.entireAlpha);
    addInt("entireanchorx", p.entireAnchorX);
    addInt("entireanchory", p.entireAnchorY);
    addInt("entirerotate", p.entireRotate);
    addInt("alpha", p.alpha);
    addInt("rotate", p.rotate);
    addInt("size", p.size);
    addInt("rubysize", p.rubySize);
    addInt("spacetop", p.spaceTop);
    addInt("spacemiddle", p.spaceMiddle);
    addInt("spacebottom", p.spaceBottom);
    addInt("kerning", p.kerning);
    addInt("rubykerning", p.rubyKerning);
    // Written as percent because SetFromAttributes turns these four keys back with PercentToFixed.
    addInt("entirexscale", FixedToPercent(p.entireXScale));
    addInt("entireyscale", FixedToPercent(p.entireYScale));
    addInt("xscale", FixedToPercent(p.xScale));
    addInt("yscale", FixedToPercent(p.yScale));
    // The cast hands over the bare 32 bits, so a colour stored as a negative number comes out as
    // the hexadecimal value it was parsed from.
    add("color", LongToHex(static_cast<uint32_t>(p.color), true, true));
    add("shadowcolor", LongToHex(static_cast<uint32_t>(p.shadowColor), true, true));
    add("outlinecolor", LongToHex(static_cast<uint32_t>(p.outlineColor), true, true));
    add("face", p.face);
    add("rubyface", p.rubyFace);
    add("anchorcenter", p.anchorCenter ? "1" : "0");
    add("visible", p.visible ? "1" : "0");
    add("vertical", p.vertical ? "1" : "0");
    add("hung", p.hung ? "1" : "0");
    // A mode outside the table, or mode 3 with its null word, leaves the key out; reading the text
    // back then keeps the target's own mode.
    if (p.layerMode >= 0 && p.layerMode <= 4 && kLayerModeWords[p.layerMode])
        add("layermode", kLayerModeWords[p.layerMode]);
    // The test keeps an alignment loaded from a save from indexing past the four words.
    if (p.align >= 0 && p.align <= 3)
        add("align", kAlignWords[p.align]);
    // "\," keeps the words one value when the text is read back as a tag.
    std::string words;
    // Bold and shadow together give shadow\,bold: the order is that of the table, not the one in
    // which the styles were set.
    for (const StyleWord& entry : kStyleWords) {
        if (!(p.style & entry.bits))
            continue;
        if (!words.empty())
            words += "\\,";
        words += entry.word;
    }
    add("style", words);
    return text;
}

// Changes only what the map names: a key that is absent leaves its field alone, so a tag can
// adjust one setting and keep the rest. Keys without a field here are ignored.
void CFontProperty::SetFromAttributes(const std::map<std::string, std::string>& attributes)
{
    CTextProperty& p = property;
    // Returns a pointer into the map, or null for an absent key, so a key given with an empty
    // value still counts as present.
    const auto find = [&attributes](const char* key) -> const std::string* {
        const auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : &it->second;
    };
    const struct {
        const char* key;
        int32_t* field;
    } ints[] = {
        {"left", &p.left},
        {"top", &p.top},
        {"width", &p.width},
        {"height", &p.height},
        {"entirealpha", &p.entireAlpha},
        {"entireanchorx", &p.entireAnchorX},
        {"entireanchory", &p.entireAnchorY},
        {"entirerotate", &p.entireRotate},
        {"alpha", &p.alpha},
        {"rotate", &p.rotate},
        {"spacetop", &p.spaceTop},
        {"spacemiddle", &p.spaceMiddle},
        {"spacebottom", &p.spaceBottom},
        {"kerning", &p.kerning},
        {"rubykerning", &p.rubyKerning},
    };
    for (const auto& entry : ints)
        if (const std::string* value = find(entry.key))
            *entry.field = ParseLeadingInt(*value);
    // Limits the offsets after the whole table has been applied; fields that the tag did not name
    // are checked again, which does not alter values already in range.
    KeepLayoutInRange(p);

    if (const std::string* value = find("size"))
        p.size = static_cast<uint8_t>(ParseLeadingInt(*value));
    if (const std::string* value = find("rubysize"))
        p.rubySize = static_cast<uint8_t>(ParseLeadingInt(*value));

    const struct {
        const char* key;
        int32_t* field;
    } scales[] = {
        {"entirexscale", &p.entireXScale},
        {"entireyscale", &p.entireYScale},
        {"xscale", &p.xScale},
        {"yscale", &p.yScale},
    };
    // The tag gives whole percent, the field holds fixed point.
    for (const auto& entry : scales)
        if (const std::string* value = find(entry.key))
            *entry.field = PercentToFixed(ParseLeadingInt(*value));

    const struct {
        const char* key;
        int32_t* field;
    } colors[] = {{"color", &p.color}, {"shadowcolor", &p.shadowColor}, {"outlinecolor", &p.outlineColor}};
    for (const auto& entry : colors)
        if (const std::string* value = find(entry.key))
            *entry.field = ParseColor(*value);

    if (const std::string* value = find("face"))
        p.face = *value;
    if (const std::string* value = find("rubyface"))
        p.rubyFace = *value;

    const struct {
        const char* key;
        bool* field;
    } flags[] = {
        {"anchorcenter", &p.anchorCenter},
        {"visible", &p.visible},
        {"vertical", &p.vertical},
        {"hung", &p.hung},
    };
    // Any number other than 0 switches the flag on, so 2 works like 1.
    for (const auto& entry : flags)
        if (const std::string* value = find(entry.key))
            *entry.field = ParseLeadingInt(*value) != 0;

    // The word must match exactly, and an unknown one keeps the current mode. The null test comes
    // first because a string must not be compared with a null pointer.
    if (const std::string* value = find("layermode")) {
        for (int mode = 0; mode <= 4; ++mode)
            if (kLayerModeWords[mode] && *value == kLayerModeWords[mode])
                p.layerMode = mode;
    }
    if (const std::string* value = find("align")) {
        for (int align = 0; align <= 3; ++align)
            if (*value == kAlignWords[align])
                p.align = align;
    }
    // The words add to the bits already set and clear none; a word that is not known changes
    // nothing.
    if (const std::string* value = find("style")) {
        std::vector<std::string> words;
        Split(value->c_str(), words, ",");
        for (const std::string& word : words) {
            // A shorthand accepted only on input. It is not in the table, so ToString writes the
            // same style as shadow\,outline.
            if (word == "outline_shadow")
                p.style |= CTextProperty::STYLE_SHADOW | CTextProperty::STYLE_OUTLINE;
            for (const StyleWord& entry : kStyleWords)
                if (word == entry.word)
                    p.style |= entry.bits;
        }
    }
}

} // namespace taliven
