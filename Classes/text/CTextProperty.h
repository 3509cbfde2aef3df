#pragma once

#include <cstdint>
#include <string>

namespace taliven {

// The style record all message text is laid out under: text area, whole-text and per-character
// transform and opacity, faces and sizes, spacing, colours, alignment and style bits. A plain
// value: copying copies every field. The text renderer names it CTextRenderer::CProperty.
class CTextProperty {
public:
    enum STYLE {
        STYLE_SINGLE = 0x01,
        STYLE_SHADOW = 0x02,
        STYLE_OUTLINE = 0x04,
        STYLE_BOLD = 0x08,
        STYLE_ITALIC = 0x10,
        STYLE_UNDERLINE = 0x20,
        STYLE_STRIKEOUT = 0x40,
    };
    enum ALIGN {
        ALIGN_LEFT = 0,
        ALIGN_CENTER = 1,
        ALIGN_RIGHT = 2,
        ALIGN_EQUALIZE = 3,
    };

    // The defaults of a new message layer; the faces are "ＭＳ ゴシック" in the charset's bytes
    // (a CharsetKind: UTF-8 for a UTF-8 game, Shift_JIS for any other), as the game's text is.
    explicit CTextProperty(int charset = 0);

    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 640;
    int32_t height = 480;
    int32_t entireAnchorX = 0;
    int32_t entireAnchorY = 0;
    bool anchorCenter = true;
    int32_t entireAlpha = 255;
    int32_t entireXScale = 0x10000; // 16.16
    int32_t entireYScale = 0x10000;
    int32_t entireRotate = 0;       // degrees
    int32_t layerMode = 0;          // 0 normal, 1 add, 2 multiply, 3 colour key, 4 screen
    bool visible = true;
    int32_t alpha = 255;
    int32_t xScale = 0x10000;
    int32_t yScale = 0x10000;
    int32_t rotate = 0;
    std::string face;
    std::string rubyFace;
    uint8_t size = 24;
    uint8_t rubySize = 8;
    int32_t spaceTop = 0;
    int32_t spaceMiddle = 0;
    int32_t spaceBottom = 0;
    int32_t kerning = 0;
    int32_t rubyKerning = 0;
    int32_t color = 0xFFFFFF; // 0xRRGGBB
    int32_t shadowColor = 0;
    int32_t outlineColor = 0;
    int32_t align = ALIGN_LEFT;
    int32_t style = 0; // STYLE bits
    bool vertical = false;
    bool hung = true;
};

} // namespace taliven
