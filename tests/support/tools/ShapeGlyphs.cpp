// The glyphs HarfBuzz shapes characters to, rendered upright by FreeType: the reference of the
// vertical-writing game test, a path of its own beside the engine's.
//
//   taliven_shape_glyphs FONT_FILE CELL_HEIGHT ltr|ttb|ttb-upright HEX_CODE...
//
// The font is sized by cell height; each character is shaped alone in a Japanese line: ltr
// across, ttb down with `vert` on, ttb-upright down with `vert` off. One line a character:
//   U+XXXX glyph=N advance=A left=X top=Y width=W rows=R coverage=HEX
// in whole pixels: the advance along the line; the ink's left and top, across from the pen and
// above the baseline (ltr), or right of the line's middle and below the pen (ttb, as HarfBuzz
// places the glyph); the coverage W x R bytes (0-255) row by row.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 3 ? argv[3] : "";
    if (argc < 5 || (mode != "ltr" && mode != "ttb" && mode != "ttb-upright")) {
        std::fprintf(stderr, "usage: %s FONT_FILE CELL_HEIGHT ltr|ttb|ttb-upright HEX_CODE...\n", argv[0]);
        return 2;
    }
    const bool vertical = mode != "ltr";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "%s is no font\n", argv[1]);
        return 1;
    }
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = std::atol(argv[2]) * 64;
    FT_Request_Size(face, &request);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    for (int i = 4; i < argc; ++i) {
        const uint32_t code = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 16));
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, &code, 1, 0, 1);
        hb_buffer_set_direction(buffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_HIRAGANA);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        hb_feature_t feature{};
        hb_feature_from_string(mode == "ttb" ? "vert" : "-vert", -1, &feature);
        hb_shape(font, buffer, &feature, 1);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const unsigned glyph = count == 1 ? info[0].codepoint : 0;
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        const hb_glyph_position_t placed = count == 1 ? position[0] : hb_glyph_position_t{};
        const long advance = vertical ? -placed.y_advance : placed.x_advance;
        hb_buffer_destroy(buffer);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            std::fprintf(stderr, "U+%04X cannot be rendered\n", code);
            return 1;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const auto pixels = [](long value26_6) { return (value26_6 + 32) >> 6; };
        // Down the line the glyph's origin lies at HarfBuzz's offset from the pen (y up).
        const long left = vertical ? pixels(placed.x_offset) + face->glyph->bitmap_left : face->glyph->bitmap_left;
        const long top = vertical ? -(pixels(placed.y_offset) + face->glyph->bitmap_top) : face->glyph->bitmap_top;
        std::printf("U+%04X glyph=%u advance=%ld left=%ld top=%ld width=%u rows=%u coverage=", code, glyph,
                    pixels(advance), left, top, bitmap.width, bitmap.rows);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                std::printf("%02x", bitmap.buffer[static_cast<long>(y) * bitmap.pitch + x]);
        std::printf("\n");
    }
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
