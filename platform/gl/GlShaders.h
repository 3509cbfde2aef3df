#pragma once
// For the GL driver only: the programs that draw layer quads.

namespace taliven::gl {

// The quad's rectangle from uniforms (in pixels of a target of the given size); four vertices of a
// triangle strip, no attributes.
inline constexpr const char* kQuadVertexShader = R"(#version 330 core
uniform ivec4 rect;
uniform ivec2 size;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 p = vec2(rect.xy) + corner * vec2(rect.zw);
    gl_Position = vec4(p / vec2(size) * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Textures are unsigned-integer textures holding the engine's bytes, so nothing is ever rounded.
// One program per kind of quad: the driver puts "#version 330 core" and the defines FETCH (the
// destination read through framebuffer fetch rather than from the target texture), SAMPLING (0 a
// plain offset with every sample inside the source, 1 point, 2 bilinear), MASKED, BLEND (the Blend
// value), SOURCE_ALPHA and FULL (opacity 255) in front, so each program computes only its own
// formula. Framebuffer row y is memory row y, so gl_FragCoord addresses the engine's pixel
// directly. Every value is a byte in an int; the formulas are the software ones, term for term.
inline constexpr const char* kQuadFragmentShader = R"(
#if FETCH
inout uvec4 color;
#define DESTINATION ivec4(color)
#else
uniform usampler2D target;
out uvec4 color;
#define DESTINATION ivec4(texelFetch(target, pixel, 0))
#endif
uniform usampler2D image;
uniform usampler2D mask;
uniform ivec2 origin;
uniform ivec2 start;
uniform ivec4 steps;
uniform ivec4 bounds;
uniform int opacity;
uniform int colorKey;

ivec4 Texel(ivec2 p) { return ivec4(texelFetch(image, p, 0)); }
int Mask(ivec2 p) { return int(texelFetch(mask, p, 0).r); }

// One source pixel, its fourth byte weighted by the mask.
ivec4 Point(ivec2 s)
{
    ivec4 p = Texel(s);
#if MASKED
    p.w = (p.w * (Mask(s) + 1)) >> 8;
#endif
    return p;
}

ivec4 Sample(ivec2 c)
{
#if SAMPLING == 0
    return Point(c + (start >> 16));
#else
    int u = start.x + c.x * steps.x + c.y * steps.z;
    int v = start.y + c.x * steps.y + c.y * steps.w;
    ivec2 s = ivec2(u >> 16, v >> 16);
    if (s.x < bounds.x || s.y < bounds.y || s.x > bounds.z || s.y > bounds.w)
        return ivec4(0);
#if SAMPLING == 2
    if (s.x != bounds.z && s.y != bounds.w) {
        int fx = (u >> 8) & 255;
        int fy = (v >> 8) & 255;
        int w00 = (((255 - fx) * (256 - fy)) >> 8) + 1;
        int w10 = ((fx * (256 - fy)) >> 8) + 1;
        int w01 = (((255 - fx) * (fy + 1)) >> 8) + 1;
        int w11 = ((fx * (fy + 1)) >> 8) + 1;
        ivec2 r = s + ivec2(1, 0), b = s + ivec2(0, 1), rb = s + ivec2(1, 1);
        ivec4 p = ((Texel(s) * w00) >> 8) + ((Texel(r) * w10) >> 8) + ((Texel(b) * w01) >> 8) +
                  ((Texel(rb) * w11) >> 8);
#if MASKED
        int m = ((Mask(s) * w00) >> 8) + ((Mask(r) * w10) >> 8) + ((Mask(b) * w01) >> 8) + ((Mask(rb) * w11) >> 8);
        p.w = (p.w * (m + 1)) >> 8;
#endif
        return p & 255;
    }
#endif
    return Point(s);
#endif
}

ivec3 Screen(ivec3 d, ivec3 t) { return min(d + t - ((t * d) >> 8), 255); }

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec4 s = Sample(pixel - origin);
#if BLEND == 0
    color = uvec4(s);
#else
    // A pixel the blend leaves alone is not written at all (nor its destination read).
#if BLEND == 5
    // Texture channels are R, G, B: the key's low byte is blue.
    if (((s.x << 16) | (s.y << 8) | s.z) == colorKey)
        discard;
#elif SOURCE_ALPHA
    if (s.w == 0)
        discard;
#endif
    ivec4 d = DESTINATION;
    ivec3 dc = d.xyz, sc = s.xyz, r = dc;
    int a = s.w, o = opacity;
#if BLEND == 5
    r = FULL != 0 ? sc : dc + ((o * (sc - dc)) >> 8);
#elif SOURCE_ALPHA
    {
#if BLEND == 1 && FULL
        r = dc + (((sc - dc) * a) >> 8);
#elif BLEND == 1
        r = dc + ((((o * (sc - dc)) >> 8) * a) >> 8);
#elif BLEND == 2 && FULL
        r = min(dc + ((sc * a) >> 8), 255);
#elif BLEND == 2
        r = min(dc + ((((o * sc) >> 8) * a) >> 8), 255);
#elif BLEND == 3 && FULL
        r = (dc * (255 - (((255 - sc) * a) >> 8))) >> 8;
#elif BLEND == 3
        r = (dc * (255 - ((((o * (255 - sc)) >> 8) * a) >> 8))) >> 8;
#elif BLEND == 4 && FULL
        r = Screen(dc, (sc * a) >> 8);
#else
        r = Screen(dc, (((o * sc) >> 8) * a) >> 8);
#endif
    }
#else
#if BLEND == 1 && FULL
    r = sc;
#elif BLEND == 1
    r = dc + ((o * (sc - dc)) >> 8);
#elif BLEND == 2 && FULL
    r = min(dc + sc, 255);
#elif BLEND == 2
    r = min(dc + ((o * sc) >> 8), 255);
#elif BLEND == 3 && FULL
    r = (dc * sc) >> 8;
#elif BLEND == 3
    r = (dc * (255 - ((o * (255 - sc)) >> 8))) >> 8;
#elif BLEND == 4 && FULL
    r = Screen(dc, sc);
#else
    r = Screen(dc, (o * sc) >> 8);
#endif
#endif
    color = uvec4(ivec4(r, d.w));
#endif
}
)";

// The back buffer into the window: its row 0 at the top, black where it does not reach.
inline constexpr const char* kPresentFragmentShader = R"(#version 330 core
uniform usampler2D frame;
uniform ivec2 drawable;
out vec4 color;
void main()
{
    ivec2 p = ivec2(int(gl_FragCoord.x), drawable.y - 1 - int(gl_FragCoord.y));
    ivec2 size = textureSize(frame, 0);
    color = p.x < size.x && p.y < size.y ? vec4(vec3(texelFetch(frame, p, 0).rgb) / 255.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)";

} // namespace taliven::gl
