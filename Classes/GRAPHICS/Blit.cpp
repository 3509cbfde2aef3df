/*
 * Blends, copies and tiles pixel rows between two surfaces. A public blend call picks a small
 * formula object and hands it through Blend to WalkRows, which locks both surfaces, clips the
 * rectangle and passes each row to BlendRow. BlendRow applies the formula to several pixels at a
 * time where SSE2 is available and one at a time for what remains, so the two forms of a formula
 * must agree to the last bit. Colour-key copies use the same row walk with their own row routine,
 * while TileSurface locks and walks the surfaces itself.
 */
#include "GRAPHICS/Blit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taliven {
namespace {

// Clips rect to both surfaces; false when nothing is left to touch.
bool ClipToSurfaces(ISurface& destination, ISurface& source, const CBlitRect& rect, CBlitRect& out)
{
    // Every offset and mask further on assumes four bytes a pixel, so other formats are turned
    // away here before any row is touched.
    if (!rect.valid || destination.GetBytesPerPixel() != 4 || source.GetBytesPerPixel() != 4)
        return false;
    // The sums are done in 64 bits because moving an edge by a large negative offset could
    // overflow an int.
    long long sx = rect.sourceX, sy = rect.sourceY, dx = rect.destinationX, dy = rect.destinationY;
    long long w = rect.width, h = rect.height;
    // Cutting the left edge of one surface moves the other by the same amount, so pixels stay
    // paired. With sx -5, dx -8 and w 20, this line gives sx 0, dx -3, w 15, and the next gives sx
    // 3, dx 0, w 12. The second step can only raise sx, so neither ends up negative.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    // Both starts are non-negative by now, so only the far edges remain to be limited. A start
    // beyond the surface makes the width or height zero or negative, which the test below catches.
    w = std::min({w, source.GetWidth() - sx, destination.GetWidth() - dx});
    h = std::min({h, source.GetHeight() - sy, destination.GetHeight() - dy});
    if (w <= 0 || h <= 0)
        return false;
    // The narrowing loses nothing: a positive width and height mean each start lies inside its
    // surface.
    out.sourceX = static_cast<int>(sx);
    out.sourceY = static_cast<int>(sy);
    out.destinationX = static_cast<int>(dx);
    out.destinationY = static_cast<int>(dy);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.valid = true;
    return true;
}

// Runs rowOp(destination bytes, source bytes, pixel count) over every row of the clipped rectangle.
template <class RowOp>
void WalkRows(ISurface& destination, ISurface& source, const CBlitRect& rect, const RowOp& rowOp)
{
    // Sizes and row pointers are read only while both locks are held. A null row leaves the loop
    // without returning, so the two unlocks at the end still run, in the reverse order of the
    // locks.
    destination.Lock();
    source.Lock();
    CBlitRect r;
    if (ClipToSurfaces(destination, source, rect, r)) {
        for (int i = 0; i < r.height; ++i) {
            unsigned char* d = destination.GetRow(r.destinationY + i);
            unsigned char* s = source.GetRow(r.sourceY + i);
            if (!d || !s)
                break;
            // Columns are turned into byte offsets here, so a row operation sees its first pixel
            // at index 0 and counts in pixels, not bytes.
            rowOp(d + static_cast<size_t>(r.destinationX) * 4, s + static_cast<size_t>(r.sourceX) * 4, r.width);
        }
    }
    source.Unlock();
    destination.Unlock();
}

// Keeps the weight within 0..255, which the 16-bit lane arithmetic relies on: 256 - w stays
// positive and a product with a channel is at most 255 x 255 = 65025.
int ClampOpacity(int opacity)
{
    return std::clamp(opacity, 0, 255);
}

// Only the upper limit is tested because the callers pass sums that cannot be negative.
int Sat(int v)
{
    return v > 255 ? 255 : v;
}

// Each blend is a per-channel formula given twice: Channel() is the reference in signed integers,
// exactly as the mode is defined; Vector() computes the same values on 16-bit lanes (two pixels,
// alpha broadcast to each pixel's lanes), rewritten into forms that stay within 0..65535.
#if defined(__SSE2__)
using V16 = __m128i;
// The low 16 bits of a product are the whole product as long as it stays at or below 65535, which
// holds for two values of at most 255.
inline V16 Mul(V16 a, V16 b) { return _mm_mullo_epi16(a, b); }
// A logical shift, so a lane is read as unsigned. Bringing a negative intermediate here would give
// a large positive value, which is why the formulas are arranged to avoid one.
inline V16 Shr8(V16 a) { return _mm_srli_epi16(a, 8); }
inline V16 Add(V16 a, V16 b) { return _mm_add_epi16(a, b); }
inline V16 Sub(V16 a, V16 b) { return _mm_sub_epi16(a, b); }
inline V16 Splat(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
// (a x (256 - w) + b x w) >> 8, which equals a + ((b - a) x w >> 8) with an arithmetic shift.
inline V16 Lerp(V16 a, V16 b, V16 w) { return Shr8(Add(Mul(a, Sub(Splat(256), w)), Mul(b, w))); }
#endif

// Moves the destination towards the source by alpha/256. With d 100, s 200 and a 128, Channel
// gives 100 + (12800 >> 8) = 150 and Lerp gives (12800 + 25600) >> 8 = 150.
struct NormalAlpha {
    // Tells BlendRow that a source pixel with alpha 0 must leave the destination as it is. The row
    // loop enforces this, not the formula.
    static constexpr bool skipZeroAlpha = true;
    int Channel(int d, int s, int a) const { return d + ((s - d) * a >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const { return Lerp(d, s, a); }
#endif
};

// Applies the opacity first and the alpha second, each with its own rounding down. The nested Lerp
// keeps that order; multiplying the two weights together beforehand would round differently and
// break the match between the two forms.
struct NormalAlphaOpacity {
    static constexpr bool skipZeroAlpha = true;
    int o;
    int Channel(int d, int s, int a) const { return d + ((o * (s - d) >> 8) * a >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const { return Lerp(d, Lerp(d, s, Splat(o)), a); }
#endif
};

// The alpha argument is accepted but unused, so that BlendRow can call every formula in the same
// way.
struct NormalOpacity {
    static constexpr bool skipZeroAlpha = false;
    int o;
    int Channel(int d, int s, int) const { return d + (o * (s - d) >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16) const { return Lerp(d, s, Splat(o)); }
#endif
};

// The add modes are a saturating byte add of a term that depends on the source only.
struct AddAlpha {
    static constexpr bool skipZeroAlpha = true;
    static constexpr bool additive = true;
    int Channel(int d, int s, int a) const { return Sat(d + (s * a >> 8)); }
#if defined(__SSE2__)
    V16 Term(V16 s, V16 a) const { return Shr8(Mul(s, a)); }
#endif
};

// Opacity is applied and rounded before alpha, in both forms. With s 200, o 128 and a 128 the term
// goes from 100 to 50.
struct AddAlphaOpacity {
    static constexpr bool skipZeroAlpha = true;
    static constexpr bool additive = true;
    int o;
    int Channel(int d, int s, int a) const { return Sat(d + ((o * s >> 8) * a >> 8)); }
#if defined(__SSE2__)
    V16 Term(V16 s, V16 a) const { return Shr8(Mul(Shr8(Mul(s, Splat(o))), a)); }
#endif
};

struct AddPlain {
    static constexpr bool skipZeroAlpha = false;
    static constexpr bool additive = true;
    int Channel(int d, int s, int) const { return Sat(d + s); }
#if defined(__SSE2__)
    V16 Term(V16 s, V16) const { return s; }
#endif
};

struct AddOpacity {
    static constexpr bool skipZeroAlpha = false;
    static constexpr bool additive = true;
    int o;
    int Channel(int d, int s, int) const { return Sat(d + (o * s >> 8)); }
#if defined(__SSE2__)
    V16 Term(V16 s, V16) const { return Shr8(Mul(s, Splat(o))); }
#endif
};

// Alpha pulls the factor from 255 towards s. With d 200, s 55 and a 128, the factor is 255 - (200
// x 128 >> 8) = 155 and the result 200 x 155 >> 8 = 121. The skip for alpha 0 matters here: a
// factor of 255 over 256 would still turn 200 into 199.
struct MultiplyAlpha {
    static constexpr bool skipZeroAlpha = true;
    int Channel(int d, int s, int a) const { return d * (255 - ((255 - s) * a >> 8)) >> 8; }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const
    {
        return Shr8(Mul(d, Sub(Splat(255), Shr8(Mul(Sub(Splat(255), s), a)))));
    }
#endif
};

// The distance of s from 255 is weakened by opacity, then by alpha. With d 200, s 55 and both
// weights 128 it goes from 200 to 100 to 50, leaving a factor of 205 and a result of 160.
struct MultiplyAlphaOpacity {
    static constexpr bool skipZeroAlpha = true;
    int o;
    int Channel(int d, int s, int a) const { return d * (255 - ((o * (255 - s) >> 8) * a >> 8)) >> 8; }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const
    {
        const V16 t = Shr8(Mul(Shr8(Mul(Splat(o), Sub(Splat(255), s))), a));
        return Shr8(Mul(d, Sub(Splat(255), t)));
    }
#endif
};

// Divides by 256 and not 255, so even a white source darkens slightly: 200 x 255 >> 8 = 199.
struct MultiplyPlain {
    static constexpr bool skipZeroAlpha = false;
    int Channel(int d, int s, int) const { return d * s >> 8; }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16) const { return Shr8(Mul(d, s)); }
#endif
};

struct MultiplyOpacity {
    static constexpr bool skipZeroAlpha = false;
    int o;
    int Channel(int d, int s, int) const { return d * (255 - (o * (255 - s) >> 8)) >> 8; }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16) const
    {
        return Shr8(Mul(d, Sub(Splat(255), Shr8(Mul(Splat(o), Sub(Splat(255), s))))));
    }
#endif
};

// The sum can pass the byte range by one: with d and t both 255 it is 510 - 254 = 256, hence the
// saturation.
inline int Screen(int d, int t)
{
    return Sat(d + t - (t * d >> 8));
}

#if defined(__SSE2__)
// Has no saturation of its own. The possible 256 fits a 16-bit lane and becomes 255 when BlendRow
// packs the lanes back to bytes.
inline V16 Screen(V16 d, V16 t)
{
    return Sub(Add(d, t), Shr8(Mul(t, d)));
}
#endif

struct ScreenAlpha {
    static constexpr bool skipZeroAlpha = true;
    int Channel(int d, int s, int a) const { return Screen(d, s * a >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const { return Screen(d, Shr8(Mul(s, a))); }
#endif
};

// Weakens the source by opacity and then by alpha before screening it, with a rounding after each
// step in both forms.
struct ScreenAlphaOpacity {
    static constexpr bool skipZeroAlpha = true;
    int o;
    int Channel(int d, int s, int a) const { return Screen(d, (o * s >> 8) * a >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16 a) const { return Screen(d, Shr8(Mul(Shr8(Mul(Splat(o), s)), a))); }
#endif
};

struct ScreenPlain {
    static constexpr bool skipZeroAlpha = false;
    int Channel(int d, int s, int) const { return Screen(d, s); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16) const { return Screen(d, s); }
#endif
};

// With d 100, s 200 and o 128 the weakened source is 100, and the result is 100 + 100 - (10000 >>
// 8) = 161.
struct ScreenOpacity {
    static constexpr bool skipZeroAlpha = false;
    int o;
    int Channel(int d, int s, int) const { return Screen(d, o * s >> 8); }
#if defined(__SSE2__)
    V16 Vector(V16 d, V16 s, V16) const { return Screen(d, Shr8(Mul(Splat(o), s))); }
#endif
};

// A formula without an additive member simply fails the test instead of causing an error, so only
// the add modes have to declare it.
template <class Op>
concept Additive = Op::additive;

#if defined(__SSE2__)
// True when all four source pixels have alpha 0, so a source-with-alpha blend leaves them alone.
inline bool AllClear(__m128i sv)
{
    // Only the alpha bytes are kept, so each pixel compares equal to zero exactly when its alpha
    // is 0, whatever its colours. All sixteen mask bits must be set for a true result.
    const __m128i alphas = _mm_and_si128(sv, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// Blends n pixels of one row, choosing the additive or the general vector loop at compile time.
// The fourth destination byte is kept in each path: by a zero term, by the keep mask, or by
// looping over three channels only.
template <class Op>
void BlendRow(unsigned char* d, const unsigned char* s, int n, const Op& op)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (Additive<Op>) {
        // The term's fourth byte is cleared, so the destination's stays as it was.
        const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
        // Widens four pixels to 16-bit lanes and copies lane 3 of each pixel, its alpha, over all
        // its lanes. No term exceeds 255, so packing back to bytes loses nothing.
        auto term = [&](__m128i sv) {
            const __m128i sl = _mm_unpacklo_epi8(sv, zero), sh = _mm_unpackhi_epi8(sv, zero);
            const __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
            const __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
            return _mm_and_si128(_mm_packus_epi16(op.Term(sl, al), op.Term(sh, ah)), rgbMask);
        };
        // Eight pixels a step: two independent chains keep the multipliers busy.
        for (; i + 8 <= n; i += 8) {
            const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
            const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4 + 16));
            // The OR of both blocks has zero alphas only if all eight pixels do, so one test
            // covers them. A mixed block needs no mask afterwards, because a pixel with alpha 0
            // yields a zero term.
            if (Op::skipZeroAlpha && AllClear(_mm_or_si128(s0, s1)))
                continue;
            const __m128i t0 = term(s0), t1 = term(s1);
            const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
            const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4 + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), _mm_adds_epu8(d0, t0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4 + 16), _mm_adds_epu8(d1, t1));
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
            if (Op::skipZeroAlpha && AllClear(sv))
                continue;
            const __m128i dl = _mm_unpacklo_epi8(dv, zero), dh = _mm_unpackhi_epi8(dv, zero);
            const __m128i sl = _mm_unpacklo_epi8(sv, zero), sh = _mm_unpackhi_epi8(sv, zero);
            const __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
            const __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
            __m128i r = _mm_packus_epi16(op.Vector(dl, sl, al), op.Vector(dh, sh, ah));
            // Bytes set in keep come from the old destination. That is the fourth byte of each
            // pixel and, for formulas that skip alpha 0, the whole of a clear pixel within a mixed
            // block.
            __m128i keep = alphaMask;
            if constexpr (Op::skipZeroAlpha)
                keep = _mm_or_si128(keep, _mm_cmpeq_epi32(_mm_and_si128(sv, alphaMask), zero));
            r = _mm_or_si128(_mm_andnot_si128(keep, r), _mm_and_si128(keep, dv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), r);
        }
    }
#endif
    // Finishes the pixels left by the vector loops, up to seven for the add modes and three for
    // the others, or does the whole row when SSE2 is absent.
    for (; i < n; ++i) {
        unsigned char* dp = d + i * 4;
        const unsigned char* sp = s + i * 4;
        if (Op::skipZeroAlpha && sp[3] == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            dp[c] = static_cast<unsigned char>(op.Channel(dp[c], sp[c], sp[3]));
    }
}

template <class Op>
void Blend(ISurface& destination, ISurface& source, const CBlitRect& rect, const Op& op)
{
    WalkRows(destination, source, rect,
             [&op](unsigned char* d, const unsigned char* s, int n) { BlendRow(d, s, n, op); });
}

// Copies or mixes the pixels of one row that differ from the key, leaving keyed pixels and each
// fourth destination byte alone. The opacity is read only when WithOpacity is true.
template <bool WithOpacity>
void ColorKeyRow(unsigned char* d, const unsigned char* s, int n, unsigned int key, int o)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i keyV = _mm_set1_epi32(static_cast<int>(key & 0x00FFFFFFu));
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        // The fourth byte is masked off on both sides, so neither the source alpha nor high bits
        // in the key can prevent a match.
        const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(sv, rgbMask), keyV);
        __m128i r = sv;
        if constexpr (WithOpacity) {
            const __m128i dl = _mm_unpacklo_epi8(dv, zero), dh = _mm_unpackhi_epi8(dv, zero);
            const __m128i sl = _mm_unpacklo_epi8(sv, zero), sh = _mm_unpackhi_epi8(sv, zero);
            r = _mm_packus_epi16(Lerp(dl, sl, Splat(o)), Lerp(dh, sh, Splat(o)));
        }
        // Covers the three colour bytes of unkeyed pixels and nothing of keyed ones; whatever lies
        // outside it is taken from the destination.
        const __m128i take = _mm_andnot_si128(keyed, rgbMask);
        r = _mm_or_si128(_mm_and_si128(take, r), _mm_andnot_si128(take, dv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), r);
    }
#endif
    for (; i < n; ++i) {
        unsigned char* dp = d + i * 4;
        const unsigned char* sp = s + i * 4;
        // Builds the value from single bytes with the first as the lowest, giving the same order
        // as the vector compare: bytes 0x30, 0x20, 0x10 form 0x102030.
        const unsigned int rgb = sp[0] | (sp[1] << 8) | (static_cast<unsigned int>(sp[2]) << 16);
        if (rgb == (key & 0x00FFFFFFu))
            continue;
        for (int c = 0; c < 3; ++c)
            dp[c] = WithOpacity ? static_cast<unsigned char>(dp[c] + (o * (sp[c] - dp[c]) >> 8)) : sp[c];
    }
}

} // namespace

void CopyRect(ISurface& destination, ISurface& source, const CBlitRect& rect)
{
    WalkRows(destination, source, rect, [](unsigned char* d, const unsigned char* s, int n) {
        // memmove allows the two rows to overlap, as they can when one surface is passed for both
        // arguments. Unlike the blends, this overwrites the fourth byte too.
        std::memmove(d, s, static_cast<size_t>(n) * 4);
    });
}

// The overloads without an opacity have formulas of their own, since a weight of 255 falls just
// short of full strength: 255 x 255 >> 8 = 254.
void BlendNormal(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, NormalAlpha{}); }
void BlendNormal(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, NormalAlphaOpacity{ClampOpacity(o)}); }
void BlendAdd(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, AddAlpha{}); }
void BlendAdd(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, AddAlphaOpacity{ClampOpacity(o)}); }
void BlendMultiply(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, MultiplyAlpha{}); }
void BlendMultiply(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, MultiplyAlphaOpacity{ClampOpacity(o)}); }
void BlendScreen(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, ScreenAlpha{}); }
void BlendScreen(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, ScreenAlphaOpacity{ClampOpacity(o)}); }

// The formulas from here down have skipZeroAlpha false, so a source pixel with a fourth byte of 0
// is blended like any other.
void BlendNormalOpaque(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, NormalOpacity{ClampOpacity(o)}); }
void BlendAddOpaque(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, AddPlain{}); }
void BlendAddOpaque(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, AddOpacity{ClampOpacity(o)}); }
void BlendMultiplyOpaque(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, MultiplyPlain{}); }
void BlendMultiplyOpaque(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, MultiplyOpacity{ClampOpacity(o)}); }
void BlendScreenOpaque(ISurface& d, ISurface& s, const CBlitRect& r) { Blend(d, s, r, ScreenPlain{}); }
void BlendScreenOpaque(ISurface& d, ISurface& s, const CBlitRect& r, int o) { Blend(d, s, r, ScreenOpacity{ClampOpacity(o)}); }

void BlendColorKey(ISurface& destination, ISurface& source, const CBlitRect& rect, unsigned int key)
{
    WalkRows(destination, source, rect, [key](unsigned char* d, const unsigned char* s, int n) {
        // The 255 only fills the parameter; this instantiation copies the colours without
        // weighting them.
        ColorKeyRow<false>(d, s, n, key, 255);
    });
}

void BlendColorKey(ISurface& destination, ISurface& source, const CBlitRect& rect, unsigned int key, int opacity)
{
    const int o = ClampOpacity(opacity);
    WalkRows(destination, source, rect, [key, o](unsigned char* d, const unsigned char* s, int n) {
        ColorKeyRow<true>(d, s, n, key, o);
    });
}

} // namespace taliven

namespace taliven {

void TileSurface(ISurface& destination, ISurface& source)
{
    destination.Lock();
    source.Lock();
    const int dstBpp = destination.GetBytesPerPixel();
    const int srcBpp = source.GetBytesPerPixel();
    const int srcHeight = source.GetHeight();
    // Rows are measured in bytes, because the copy below works on bytes and may end in the middle
    // of a tile.
    const size_t rowBytes = static_cast<size_t>(destination.GetWidth()) * dstBpp;
    // A grey picture tiled into a four-byte surface is widened to opaque grey pixels first.
    const bool widenGrey = srcBpp == 1 && dstBpp == 4;
    const size_t srcRowBytes = static_cast<size_t>(source.GetWidth()) * (widenGrey ? 4 : srcBpp);
    // Holds one widened source row and is refilled for each destination row; it stays empty when
    // no widening is needed.
    std::vector<unsigned char> widened(widenGrey ? srcRowBytes : 0);
    // A tile of zero bytes would never advance the copy loop, and without source rows there is
    // nothing to cycle through.
    if (srcRowBytes > 0 && srcHeight > 0 && rowBytes > 0) {
        for (int i = 0, j = 0; i < destination.GetHeight(); ++i, j = (j + 1 == srcHeight) ? 0 : j + 1) {
            unsigned char* d = destination.GetRow(i);
            const unsigned char* s = source.GetRow(j);
            if (!d || !s)
                break;
            if (widenGrey) {
                for (int x = 0; x < source.GetWidth(); ++x) {
                    unsigned char* p = &widened[static_cast<size_t>(x) * 4];
                    p[0] = p[1] = p[2] = s[x];
                    p[3] = 255;
                }
                s = widened.data();
            }
            // The last copy is cut to what remains of the row: a 40-byte row with a 16-byte tile
            // is filled by 16, 16 and 8 bytes.
            for (size_t done = 0; done < rowBytes; done += srcRowBytes)
                std::memcpy(d + done, s, std::min(srcRowBytes, rowBytes - done));
        }
    }
    source.Unlock();
    destination.Unlock();
}

} // namespace taliven
