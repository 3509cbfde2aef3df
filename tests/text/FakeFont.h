/*
 * Plays the part of a font back end from data held in memory: a face is accepted or refused by
 * name, and glyphs come from a map keyed by character code. Create and GetGlyph both return true
 * for failure and count their calls, so a test can tell a cached glyph from one fetched again.
 */
#pragma once
// A font back end whose glyphs, metrics and answers the test sets.
#include <map>
#include <string>
#include <vector>

#include "text/CFont.h"

namespace taliven::test {

class FakeFont : public CFont {
public:
    struct Glyph {
        std::vector<unsigned char> pixels;
        int advance = 0;
        int cellHeight = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        int bytesPerPixel = 1;
        int pitch = 0;
    };

    // Faces this back end accepts; empty accepts every face.
    std::vector<std::string> faces;
    std::map<int, Glyph> glyphs;
    int creates = 0;
    int glyphCalls = 0;

    void SetLines(int uSize, int uPosition, int sSize, int sPosition)
    {
        underlineSize = uSize;
        underlinePosition = uPosition;
        strikeoutSize = sSize;
        strikeoutPosition = sPosition;
    }
    int GetCharMode() const { return charMode; }

    bool Create(const char* face, int, uint8_t newSize, bool, bool, bool) override
    {
        ++creates;
        bool accepted = faces.empty();
        for (const std::string& name : faces)
            accepted = accepted || name == face;
        // A refused face leaves the earlier size in place.
        if (accepted)
            size = newSize;
        return !accepted;
    }

    bool GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left, int& top,
                  int& width, int& rows, int& bytesPerPixel, int& pitch) override
    {
        // Counted before the lookup, so failed requests show up in the count too.
        ++glyphCalls;
        const auto it = glyphs.find(code);
        if (it == glyphs.end())
            return true;
        const Glyph& g = it->second;
        // Points into the map entry's own vector, so changing or erasing that entry invalidates
        // it.
        pixels = g.pixels.empty() ? nullptr : g.pixels.data();
        advance = g.advance;
        cellHeight = g.cellHeight;
        left = g.left;
        top = g.top;
        width = g.width;
        rows = g.rows;
        bytesPerPixel = g.bytesPerPixel;
        pitch = g.pitch;
        return false;
    }
};

} // namespace taliven::test
