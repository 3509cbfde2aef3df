#pragma once

#include "base/CPoint.h"
#include "base/ISerializable.h"

#include <string>

namespace taliven {

// Click-wait glyph settings of one message layer, set by the glyph tag and saved with a game.
// Known to the interpreter as CTaliven::CGlyphInfo.
class CTalivenGlyphInfo : public ISerializable {
public:
    CTalivenGlyphInfo() = default;
    CTalivenGlyphInfo(const CTalivenGlyphInfo&) = default;
    CTalivenGlyphInfo& operator=(const CTalivenGlyphInfo&) = default;
    ~CTalivenGlyphInfo() override = default;

    void Write(CSerializer& archive) override;
    void Read(CSerializer& archive) override;

    bool homing = false;
    bool enabled = false;
    bool rpEnabled = false;
    std::string layer;
    std::string rpLayer;
    CPoint position;
    CPoint rpPosition;
};

} // namespace taliven
