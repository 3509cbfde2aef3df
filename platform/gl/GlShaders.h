#pragma once
// For the GL driver only: the program that draws layer quads.

namespace taliven::gl {

// The quad's rectangle from uniforms; four vertices of a triangle strip, no attributes.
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

// Framebuffer row y is memory row y, so gl_FragCoord addresses the engine's pixel directly. Every
// value is a byte in an int; the formulas are the software ones, term for term.
inline constexpr const char* kQuadFragmentShader = R"(#version 330 core
uniform sampler2D target;
uniform sampler2D image;
uniform sampler2D mask;
uniform ivec2 origin;
uniform ivec2 start;
uniform ivec4 steps;
uniform ivec4 bounds;
uniform int bilinear;
uniform int masked;
uniform int blend;
uniform int sourceAlpha;
uniform int opacity;
uniform int colorKey;
out vec4 color;

ivec4 Bytes(vec4 t) { return ivec4(t * 255.0 + 0.5); }
ivec4 Texel(ivec2 p) { return Bytes(texelFetch(image, p, 0)); }
int Mask(ivec2 p) { return int(texelFetch(mask, p, 0).r * 255.0 + 0.5); }

ivec4 Sample(ivec2 c)
{
    int u = start.x + c.x * steps.x + c.y * steps.z;
    int v = start.y + c.x * steps.y + c.y * steps.w;
    ivec2 s = ivec2(u >> 16, v >> 16);
    if (s.x < bounds.x || s.y < bounds.y || s.x > bounds.z || s.y > bounds.w)
        return ivec4(0);
    if (bilinear == 0 || s.x == bounds.z || s.y == bounds.w) {
        ivec4 p = Texel(s);
        if (masked != 0)
            p.w = (p.w * (Mask(s) + 1)) >> 8;
        return p;
    }
    int fx = (u >> 8) & 255;
    int fy = (v >> 8) & 255;
    int w00 = (((255 - fx) * (256 - fy)) >> 8) + 1;
    int w10 = ((fx * (256 - fy)) >> 8) + 1;
    int w01 = (((255 - fx) * (fy + 1)) >> 8) + 1;
    int w11 = ((fx * (fy + 1)) >> 8) + 1;
    ivec2 r = s + ivec2(1, 0), b = s + ivec2(0, 1), rb = s + ivec2(1, 1);
    ivec4 p = ((Texel(s) * w00) >> 8) + ((Texel(r) * w10) >> 8) + ((Texel(b) * w01) >> 8) + ((Texel(rb) * w11) >> 8);
    if (masked != 0) {
        int m = ((Mask(s) * w00) >> 8) + ((Mask(r) * w10) >> 8) + ((Mask(b) * w01) >> 8) + ((Mask(rb) * w11) >> 8);
        p.w = (p.w * (m + 1)) >> 8;
    }
    return p & 255;
}

ivec3 Screen(ivec3 d, ivec3 t) { return min(d + t - ((t * d) >> 8), 255); }

void main()
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec4 d = Bytes(texelFetch(target, pixel, 0));
    ivec4 s = Sample(pixel - origin);
    if (blend == 0) {
        color = vec4(s) / 255.0;
        return;
    }
    ivec3 dc = d.xyz, sc = s.xyz, r = dc;
    int a = s.w, o = opacity;
    bool full = o == 255;
    if (blend == 5) {
        // Texture channels are R, G, B: the key's low byte is blue.
        int rgb = (s.x << 16) | (s.y << 8) | s.z;
        if (rgb != (colorKey & 0xFFFFFF))
            r = full ? sc : dc + ((o * (sc - dc)) >> 8);
    } else if (sourceAlpha == 0 || a != 0) {
        if (sourceAlpha != 0) {
            if (blend == 1)
                r = full ? dc + (((sc - dc) * a) >> 8) : dc + ((((o * (sc - dc)) >> 8) * a) >> 8);
            else if (blend == 2)
                r = min(full ? dc + ((sc * a) >> 8) : dc + ((((o * sc) >> 8) * a) >> 8), 255);
            else if (blend == 3)
                r = full ? (dc * (255 - (((255 - sc) * a) >> 8))) >> 8
                         : (dc * (255 - ((((o * (255 - sc)) >> 8) * a) >> 8))) >> 8;
            else if (blend == 4)
                r = Screen(dc, full ? (sc * a) >> 8 : (((o * sc) >> 8) * a) >> 8);
        } else {
            if (blend == 1)
                r = full ? sc : dc + ((o * (sc - dc)) >> 8);
            else if (blend == 2)
                r = min(full ? dc + sc : dc + ((o * sc) >> 8), 255);
            else if (blend == 3)
                r = full ? (dc * sc) >> 8 : (dc * (255 - ((o * (255 - sc)) >> 8))) >> 8;
            else if (blend == 4)
                r = Screen(dc, full ? sc : (o * sc) >> 8);
        }
    }
    color = vec4(vec3(r), float(d.w)) / 255.0;
}
)";

} // namespace taliven::gl
