/*
 * Draws an image through a 2D transform and turns mouse state into click, roll-over, roll-out and
 * drag events. UpdateMatrix keeps the inverse of the world matrix, which the hit test and the
 * sampling both use to get from target pixels back to image pixels. In the draw pass OnDraw calls
 * Render, where PlanRender decides whether the cached picture still serves and RenderPlan refills
 * it through Sample; PlaceCache then clips it to the target and a blend function draws it. The
 * flags transformChanged and renderPending carry outstanding work from one pass to the next.
 */
#include "GRAPHICS/CLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CBlitRect.h"
#include "GRAPHICS/CSurface.h"
#include "app/CInput.h"

namespace taliven {

namespace {

constexpr int LeftButton = 1;

bool ValidKind(int kind)
{
    return kind >= 0 && kind < ILayer::EventCount;
}

// Float to int without undefined results: scales from tweens can push values past the int range.
int ClampToInt(float v)
{
    constexpr float limit = 1073741824.0f;
    // NaN is the one value unequal to itself. Without this test it would fail both comparisons
    // below and reach the cast, which is undefined for it.
    if (v != v) {
        return 0;
    }
    return v >= limit ? static_cast<int>(limit) : (v <= -limit ? -static_cast<int>(limit) : static_cast<int>(v));
}

int ToFixed(float v)
{
    // 1.5 becomes 98304. The clamp at 2^30 makes positions and steps saturate at 16384 pixels
    // either way.
    return ClampToInt(v * 65536.0f);
}

// The source rectangle a render samples, edges inclusive, kept inside the image.
struct SourceBounds {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// One render of a transformed image into its cache, stepping the source position in 16.16 fixed
// point (two additions per pixel). Pixels outside the source rectangle become zero bytes; the
// bilinear filter needs the right and lower neighbours inside it, else the pixel is copied.
struct SampleJob {
    const unsigned char* base;
    int pitch;
    const unsigned char* maskBase;
    int maskPitch;
    SourceBounds source;
    ISurface* cache;
    int width, height;
    int rowU, rowV;
    int stepUx, stepVx, stepUy, stepVy;
};

// floor(a / b) and ceil(a / b) for any signs of a and b (b not 0).
int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero: -7 / 2 gives -3 with remainder -1, and as the signs
    // differ one is subtracted to give -4.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [first, last] to the columns x where low <= start + x * step <= high.
void KeepWithin(int64_t start, int64_t step, int64_t low, int64_t high, int64_t& first, int64_t& last)
{
    // A zero step gives every column the same position, so either the whole range stays or it is
    // emptied by putting last before first.
    if (step == 0) {
        if (start < low || start > high) {
            last = first - 1;
        }
        return;
    }
    // A negative step walks from high to low, so the limits swap roles. Start 0, step 3 and limits
    // 5 to 10 keep columns 2 and 3 (positions 6 and 9); start 10, step -3 and limits 2 to 8 keep
    // columns 1 and 2 (positions 7 and 4).
    const int64_t a = step > 0 ? CeilDiv(low - start, step) : CeilDiv(high - start, step);
    const int64_t b = step > 0 ? FloorDiv(high - start, step) : FloorDiv(low - start, step);
    first = std::max(first, a);
    last = std::min(last, b);
}

#if defined(__SSE2__)
// The bilinear filter of four-byte pixels, all channels at once, as the loop below computes it:
// each channel is the sum of the four neighbours times their weights (at most 256) shifted down by
// 8, of which the store keeps the low byte. p00 and p01 are followed by their right neighbours.
inline void Bilinear4(const unsigned char* p00, const unsigned char* p01, int w00, int w10, int w01, int w11,
                      unsigned char* out)
{
    // One 16-bit lane per channel of two pixels: a product of a byte and a weight fits its lane.
    const __m128i zero = _mm_setzero_si128();
    // Eight bytes are read, the pixel and its right neighbour, so the caller must make sure that
    // the neighbour exists.
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p01)), zero);
    const __m128i upperWeights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(w00)),
                                                    _mm_set1_epi16(static_cast<short>(w10)));
    const __m128i lowerWeights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(w01)),
                                                    _mm_set1_epi16(static_cast<short>(w11)));
    __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(upper, upperWeights), 8),
                                _mm_srli_epi16(_mm_mullo_epi16(lower, lowerWeights), 8));
    // Folds the right neighbours, held in the upper four lanes, onto the left ones. Four terms of
    // at most 255 stay within 1020, so no lane overflows.
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    // The pack below saturates at 255 while the scalar loop keeps the low byte; masking first
    // makes the two agree.
    sum = _mm_and_si128(sum, _mm_set1_epi16(0xFF));
    const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(out, &pixel, 4);
}
#endif

// Fills the cache row by row. The columns that hit the source are solved for in advance, so the
// inner loop needs no inside test per pixel. Bpp is the bytes per pixel; Masked changes the fourth
// byte and so needs a Bpp of 4.
template <int Bpp, bool Smooth, bool Masked> void Sample(const SampleJob& job)
{
    const SourceBounds& src = job.source;
    const unsigned spanX = static_cast<unsigned>(src.right - src.left);
    const unsigned spanY = static_cast<unsigned>(src.bottom - src.top);
    // The 16.16 positions whose pixel lies inside the source rectangle.
    const int64_t lowU = static_cast<int64_t>(src.left) << 16;
    // Adding 0xFFFF takes in every fraction of the last pixel: with right 3 the limit is 262143,
    // just under 4.0.
    const int64_t highU = (static_cast<int64_t>(src.right) << 16) + 0xFFFF;
    const int64_t lowV = static_cast<int64_t>(src.top) << 16;
    const int64_t highV = (static_cast<int64_t>(src.bottom) << 16) + 0xFFFF;
    // Positions run in 64 bits: a step may be as large as a fixed-point int holds, and the position
    // after the last row or column need not fit one.
    int64_t rowU = job.rowU;
    int64_t rowV = job.rowV;
    for (int y = 0; y < job.height; ++y, rowU += job.stepUy, rowV += job.stepVy) {
        unsigned char* row = job.cache->GetRow(y);
        // Outside the columns that sample the source the row is zero bytes.
        int64_t first = 0;
        int64_t last = job.width - 1;
        // Both axes narrow the same range, because under rotation or shear u and v both change
        // along a row.
        KeepWithin(rowU, job.stepUx, lowU, highU, first, last);
        KeepWithin(rowV, job.stepVx, lowV, highV, first, last);
        if (first > last) {
            std::memset(row, 0, static_cast<size_t>(job.width) * Bpp);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(first) * Bpp);
        std::memset(row + (last + 1) * Bpp, 0, static_cast<size_t>(job.width - 1 - last) * Bpp);
        int64_t u = rowU + first * job.stepUx;
        int64_t v = rowV + first * job.stepVx;
        unsigned char* out = row + first * Bpp;
        for (int64_t x = first; x <= last; ++x, u += job.stepUx, v += job.stepVx, out += Bpp) {
            const int sx = static_cast<int>(u >> 16);
            const int sy = static_cast<int>(v >> 16);
            const unsigned dx = static_cast<unsigned>(sx - src.left);
            const unsigned dy = static_cast<unsigned>(sy - src.top);
            const unsigned char* p00 = job.base + sy * job.pitch + sx * Bpp;
            const unsigned char* m0 = Masked ? job.maskBase + sy * job.maskPitch + sx : nullptr;
            if (!Smooth || dx == spanX || dy == spanY) {
                for (int i = 0; i < Bpp; ++i) {
                    out[i] = p00[i];
                }
                if constexpr (Masked) {
                    // The added 1 lets a mask of 255 leave the alpha unchanged, while a mask of 0
                    // still gives 0. Alpha 200 under a mask of 127 becomes 200 * 128 >> 8 = 100.
                    out[3] = static_cast<unsigned char>(p00[3] * (m0[0] + 1) >> 8);
                }
                continue;
            }
            const int fx = static_cast<int>((u >> 8) & 255);
            const int fy = static_cast<int>((v >> 8) & 255);
            // Each weight lies between 1 and 256. At fx = fy = 0 they are 256, 1, 1 and 1, so a
            // byte of 200 comes back as 200 and the neighbours add nothing, since a byte times 1
            // shifts down to 0. The weights less 1 add up to at most 255, which keeps a channel
            // from passing 255.
            const int w00 = ((255 - fx) * (256 - fy) >> 8) + 1;
            const int w10 = (fx * (256 - fy) >> 8) + 1;
            const int w01 = ((255 - fx) * (fy + 1) >> 8) + 1;
            const int w11 = (fx * (fy + 1) >> 8) + 1;
            const unsigned char* p01 = p00 + job.pitch;
#if defined(__SSE2__)
            // The masked case must change the filtered alpha before it is stored, so it stays with
            // the scalar loop.
            if constexpr (Bpp == 4 && !Masked) {
                Bilinear4(p00, p01, w00, w10, w01, w11, out);
                continue;
            }
#endif
            const unsigned char* p10 = p00 + Bpp;
            const unsigned char* p11 = p01 + Bpp;
            int channels[Bpp];
            for (int i = 0; i < Bpp; ++i) {
                channels[i] = (p00[i] * w00 >> 8) + (p10[i] * w10 >> 8) + (p01[i] * w01 >> 8) + (p11[i] * w11 >> 8);
            }
            if constexpr (Masked) {
                // The mask is filtered with the picture's own weights, so that its edges stay
                // aligned with the picture.
                const unsigned char* m1 = m0 + job.maskPitch;
                const int maskValue = (m0[0] * w00 >> 8) + (m0[1] * w10 >> 8) + (m1[0] * w01 >> 8) + (m1[1] * w11 >> 8);
                channels[3] = channels[3] * (maskValue + 1) >> 8;
            }
            for (int i = 0; i < Bpp; ++i) {
                out[i] = static_cast<unsigned char>(channels[i]);
            }
        }
    }
}

} // namespace

// The input may be null; the methods that use it test it first.
CLayer::CLayer(std::shared_ptr<IGraphicRenderer> renderer) : renderer(std::move(renderer)), input(GetInput()) {}

int CLayer::GetWidth() const
{
    if (!image) {
        return 0;
    }
    // A clip width of 0 means no clip in this direction, and the image's own width counts.
    return clip.GetWidth() != 0 ? clip.GetWidth() : image->GetWidth();
}

int CLayer::GetHeight() const
{
    if (!image) {
        return 0;
    }
    return clip.GetHeight() != 0 ? clip.GetHeight() : image->GetHeight();
}

int CLayer::GetRight() const
{
    // The edge is inclusive and ignores scale and rotation: left 10 and width 5 give 14.
    return image ? left + GetWidth() - 1 : 0;
}

int CLayer::GetBottom() const
{
    return image ? top + GetHeight() - 1 : 0;
}

IDisplayObject* CLayer::Clone(bool copyValues)
{
    auto* copy = new CLayer(renderer);
    // Without copyValues the result is a fresh layer that is given the same renderer.
    if (copyValues) {
        CopyLayer(*copy);
    }
    return copy;
}

// Image, mask and cache are shared, not duplicated. The sampling state goes along, so the copy can
// show the shared cache without rendering it. The extra holder also makes RenderPlan allocate a
// new cache for whichever layer renders next, instead of drawing over pixels the other still
// shows.
void CLayer::CopyLayer(CLayer& copy) const
{
    copy.CopyProperties(*this);
    copy.input = input;
    copy.image = image;
    copy.mask = mask;
    copy.colorKey = colorKey;
    copy.clickThreshold = clickThreshold;
    copy.draggable = draggable;
    for (int i = 0; i < EventCount; ++i) {
        copy.handlers[i] = handlers[i];
        copy.handlerEnabled[i] = handlerEnabled[i];
    }
    copy.inverseWorld = inverseWorld;
    copy.cachedSurface = cachedSurface;
    copy.sampling = sampling;
    copy.plannedWorld = plannedWorld;
    copy.cachedRect = cachedRect;
    copy.transformChanged = transformChanged;
    copy.renderPending = renderPending;
    copy.mouseOver = mouseOver;
    copy.dragStartMouse = dragStartMouse;
    copy.dragStartPos = dragStartPos;
}

// Rounds half up before clamping: 127.5 gives 128, 300 gives 255 and -3 gives 0.
int CLayer::OpacityOf(float alpha)
{
    // Alpha above 255 is allowed on the property; the blends take 0-255 only.
    return std::clamp(ClampToInt(std::floor(alpha + 0.5f)), 0, 255);
}

void CLayer::SetVisible(bool value)
{
    // OnUpdate does not track the mouse while the layer is hidden, so mouseOver may be stale.
    // Refreshing it keeps the next update from firing a roll-out for a mouse that left long ago.
    // The test needs the old value of visible and so comes before the base setter.
    if (handlers[EVENT_ROLLOUT] && !visible && value) {
        mouseOver = IsMouseOver();
    }
    CDisplayObject::SetVisible(value);
}

ILayer::Handler CLayer::GetEventHandler(int kind) const
{
    return ValidKind(kind) ? handlers[kind] : Handler();
}

bool CLayer::IsEventEnabled(int kind) const
{
    return ValidKind(kind) && handlerEnabled[kind];
}

void CLayer::SetSurface(std::shared_ptr<ISurface> surface)
{
    MarkDirty(DIRTY_CONTENT | DIRTY_COLORKEY);
    image = std::move(surface);
    // The mask was checked against the old image's size and the cache shows the old picture, so
    // neither may survive. A mask has to be set after the surface it belongs to.
    mask.reset();
    cachedSurface.reset();
    sampling = CSampling();
}

void CLayer::SetMaskSurface(std::shared_ptr<ISurface> surface)
{
    if (!surface) {
        mask.reset();
        MarkDirty(DIRTY_CONTENT);
        return;
    }
    // The mask scales the fourth byte of a pixel, which an 8-bit image does not have. A refusal,
    // here or below, is silent and leaves the present mask in place.
    if (!image || image->GetPixelBits() == ISurface::PIXEL_BITS_8) {
        return;
    }
    if (surface->GetPixelBits() != ISurface::PIXEL_BITS_8 || surface->GetWidth() != image->GetWidth() ||
        surface->GetHeight() != image->GetHeight()) {
        return;
    }
    mask = std::move(surface);
    MarkDirty(DIRTY_CONTENT);
}

void CLayer::SetEventHandler(int kind, Handler handler)
{
    if (!ValidKind(kind)) {
        return;
    }
    // This kind takes a detour because mouseOver may have to be brought up to date before the
    // handler is installed.
    if (kind == EVENT_ROLLOUT) {
        SetRollOutHandler(std::move(handler));
        return;
    }
    handlers[kind] = std::move(handler);
}

void CLayer::SetRollOutHandler(Handler handler)
{
    // With no handler set and dragging off, OnUpdate returns before its hit test, so mouseOver may
    // be out of date. It is sampled now, lest the first update fire a roll-out that did not
    // happen.
    const bool none = std::none_of(std::begin(handlers), std::end(handlers), [](const Handler& h) { return bool(h); });
    if (visible && !draggable && none) {
        mouseOver = IsMouseOver();
    }
    handlers[EVENT_ROLLOUT] = std::move(handler);
}

void CLayer::SetEventEnabled(int kind, bool enabled)
{
    if (ValidKind(kind)) {
        handlerEnabled[kind] = enabled;
    }
}

void CLayer::SetColorKey(int key)
{
    if (colorKey != key) {
        colorKey = key;
        // The key is applied while blending, so this bit, unlike DIRTY_CONTENT, does not make
        // PlanRender rebuild the cache.
        MarkDirty(DIRTY_COLORKEY);
    }
}

bool CLayer::HasHandler(int kind) const
{
    // The kind indexes both arrays unchecked, so callers must pass a valid one.
    return handlers[kind] && handlerEnabled[kind];
}

void CLayer::Fire(int kind)
{
    if (HasHandler(kind)) {
        // A handler may replace itself; run a copy.
        Handler handler = handlers[kind];
        handler();
    }
}

void CLayer::BeginDrag()
{
    if (!draggable) {
        return;
    }
    // The handler runs before the start points are taken, so a handler that moves the layer sets
    // the position the drag starts from.
    Fire(EVENT_DRAGIN);
    dragStartMouse = input ? input->GetMousePoint() : CPoint(0, 0);
    dragStartPos = CPoint(left, top);
}

void CLayer::UpdateMatrix(CMatrix2D& m)
{
    CDisplayObject::UpdateMatrix(m);
    // The inverse is taken after the base has multiplied in the local transform; taken earlier it
    // would map points into the parent's space instead of the layer's.
    inverseWorld = CMatrix2D(m, true);
    transformChanged = true;
}

bool CLayer::IsMouseOver()
{
    if (!input || !image) {
        return false;
    }
    const CPoint mouse = input->GetClientMousePoint();
    float fx = 0.0f;
    float fy = 0.0f;
    // The added half tests the centre of the mouse's pixel, the same point that rendering samples,
    // so a hit agrees with what is on screen.
    inverseWorld.TransformPoint(static_cast<float>(mouse.GetX()) + 0.5f, static_cast<float>(mouse.GetY()) + 0.5f,
                                fx, fy);
    // Floor, not truncation: -0.5 must become -1 and miss, where a plain cast would give 0 and hit
    // the first column.
    int px = ClampToInt(std::floor(fx));
    int py = ClampToInt(std::floor(fy));
    if (px < 0 || py < 0 || px >= GetWidth() || py >= GetHeight()) {
        return false;
    }
    // Up to here the point is relative to the clip's corner; the image needs its own coordinates.
    px += clip.GetLeft();
    py += clip.GetTop();
    // A clip reaching past the image hits nothing there.
    if (px < 0 || py < 0 || px >= image->GetWidth() || py >= image->GetHeight()) {
        return false;
    }
    image->Lock();
    const unsigned pixel = static_cast<unsigned>(image->GetPixel(CPoint(px, py)));
    image->Unlock();
    // The image's top byte decides, and the mask plays no part. The unsigned shift keeps 0x80 at
    // 128 instead of a negative number. A threshold of 0 accepts every pixel inside the bounds.
    return static_cast<int>(pixel >> 24) >= clickThreshold;
}

void CLayer::OnUpdate(const CMatrix2D&, float, int)
{
    if (!visible) {
        return;
    }
    // Without a listener or dragging, the hit test and its surface lock are skipped, and mouseOver
    // is left as it was.
    if (!draggable && !HasHandler(EVENT_CLICK) && !HasHandler(EVENT_ROLLOVER) && !HasHandler(EVENT_ROLLOUT)) {
        return;
    }
    const bool over = IsMouseOver();
    // A draggable layer gives no click, because the same button press starts its drag.
    if (HasHandler(EVENT_CLICK) && over && !draggable && input && input->IsDecide(LeftButton)) {
        Fire(EVENT_CLICK);
    }
    if (over && !mouseOver) {
        Fire(EVENT_ROLLOVER);
    }
    if (!over && mouseOver) {
        Fire(EVENT_ROLLOUT);
    }
    if (draggable && input) {
        // A start point of (-1, -1) means that no drag is running. A drag begins only when the
        // button goes down over the layer, and the layer first moves in the following update.
        if (dragStartMouse.GetX() == -1 && dragStartMouse.GetY() == -1) {
            if (over && input->IsDownEdge(LeftButton)) {
                BeginDrag();
            }
        } else {
            // The place is worked out from the start points, not added up step by step, so no
            // error builds up: start mouse 100, start left 20 and mouse 130 give left 50. The
            // mouse need not stay over the layer.
            const CPoint m = input->GetMousePoint();
            const int newLeft = dragStartPos.GetX() + (m.GetX() - dragStartMouse.GetX());
            const int newTop = dragStartPos.GetY() + (m.GetY() - dragStartMouse.GetY());
            // The move in the parent's coordinates, so this pass already sees the new place.
            const float dx = static_cast<float>(newLeft - left);
            const float dy = static_cast<float>(newTop - top);
            // A move is a direction, so only the parent's linear part applies: under a parent
            // scaled by 2, a dx of 5 shifts tx by 10.
            world.tx += cachedParent.a * dx + cachedParent.b * dy;
            world.ty += cachedParent.c * dx + cachedParent.d * dy;
            inverseWorld = CMatrix2D(world, true);
            SetLeft(newLeft);
            SetTop(newTop);
            // The drag event fires on each update while the button is held, even if the mouse
            // stands still. The release fires the drag-out once and ends the drag.
            if (input->IsDown(LeftButton)) {
                Fire(EVENT_DRAG);
            } else {
                Fire(EVENT_DRAGOUT);
                dragStartMouse = CPoint(-1, -1);
            }
        }
    }
    // Stored last, so that the comparisons above see the state of the previous tracked update.
    mouseOver = over;
}

// True when the cache has to be filled again, with plan saying how. On false the cache stays, but
// cachedRect may already hold its new place.
bool CLayer::PlanRender(const CMatrix2D& world, int dirty, bool smooth, CSampling& plan)
{
    if (!image || xScale <= 0 || yScale <= 0 || !visible) {
        return false;
    }
    const bool contentDirty = (dirty & DIRTY_CONTENT) != 0;
    if (!transformChanged && !contentDirty) {
        return false;
    }
    // Both sizes must be set for the clip to count here.
    const bool hasClip = clip.GetWidth() != 0 && clip.GetHeight() != 0;
    const int w = hasClip ? clip.GetWidth() : image->GetWidth();
    const int h = hasClip ? clip.GetHeight() : image->GetHeight();

    // The picture covers the target pixels whose centres it contains, so pictures placed edge to
    // edge leave no seam and none overlaps the next, at any scale.
    const float cornerX[4] = {0.0f, static_cast<float>(w), 0.0f, static_cast<float>(w)};
    const float cornerY[4] = {0.0f, 0.0f, static_cast<float>(h), static_cast<float>(h)};
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    // The bounding box of all four corners is needed, because a rotation can make any of them the
    // outermost. The first corner seeds the limits.
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        world.TransformPoint(cornerX[i], cornerY[i], x, y);
        minX = i == 0 ? x : std::min(minX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxX = i == 0 ? x : std::max(maxX, x);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    // Pixel x is covered when min <= x + 0.5 < max.
    auto firstCovered = [](float edge) { return ClampToInt(std::ceil(edge - 0.5f)); };
    // Edges 0.3 and 3.6 give pixels 0 to 3, and a neighbour that starts at 3.6 begins at pixel 4.
    cachedRect = CRect(firstCovered(minX), firstCovered(minY), firstCovered(maxX) - 1, firstCovered(maxY) - 1, false);
    transformChanged = false;

    if (cachedRect.GetWidth() <= 0 || cachedRect.GetHeight() <= 0) {
        // Thinner than a pixel here: nothing to show until it grows.
        renderPending = true;
        return false;
    }
    // A move by whole pixels ends here: cachedRect has the new place and the cached pixels are
    // still right.
    if (!renderPending && !contentDirty && !MovedByFraction(world)) {
        return false;
    }
    renderPending = false;

    bool linear = world.HasLinearPart();
    // A clip or mask rules out using the image as it stands, so a copy is sampled. Without scaling
    // or rotation each pixel can be taken over as it is, and the filter is turned off.
    if (!linear && (hasClip || mask)) {
        linear = true;
        smooth = false;
    }
    plan = CSampling();
    if (!linear) {
        plan.valid = true;
        plan.direct = true;
        plannedWorld = world;
        return true;
    }

    // Wholly outside the target nothing is sampled. The pending flag makes a later move render,
    // even one by whole pixels.
    if (cachedRect.GetRight() < 0 || cachedRect.GetBottom() < 0) {
        renderPending = true;
        return false;
    }
    ISurface* target = renderer ? renderer->GetRenderTarget() : nullptr;
    if (target && (cachedRect.GetLeft() > target->GetWidth() - 1 || cachedRect.GetTop() > target->GetHeight() - 1)) {
        renderPending = true;
        return false;
    }
    // The cache is cut to the part inside the target, so a large magnification takes no more
    // memory than the target's area. A cut cache lacks pixels that the next move may bring into
    // view, hence renderPending.
    if (cachedRect.GetLeft() < 0) {
        cachedRect.SetLeft(0);
        renderPending = true;
    }
    if (cachedRect.GetTop() < 0) {
        cachedRect.SetTop(0);
        renderPending = true;
    }
    if (target && cachedRect.GetRight() > target->GetWidth() - 1) {
        cachedRect.SetRight(target->GetWidth() - 1);
        renderPending = true;
    }
    if (target && cachedRect.GetBottom() > target->GetHeight() - 1) {
        cachedRect.SetBottom(target->GetHeight() - 1);
        renderPending = true;
    }

    // A clip from a script may reach past the image: sample only what the image holds.
    SourceBounds source{0, 0, w - 1, h - 1};
    if (hasClip) {
        source = {clip.GetLeft(), clip.GetTop(), clip.GetRight(), clip.GetBottom()};
    }
    // Each cache pixel samples the image under its centre.
    float uStart = 0.0f;
    float vStart = 0.0f;
    inverseWorld.TransformPoint(static_cast<float>(cachedRect.GetLeft()) + 0.5f,
                                static_cast<float>(cachedRect.GetTop()) + 0.5f, uStart, vStart);
    // The inverse matrix counts from the clip's corner, the sampler from the image's.
    if (hasClip) {
        uStart += static_cast<float>(clip.GetLeft());
        vStart += static_cast<float>(clip.GetTop());
    }
    plan.valid = true;
    plan.width = cachedRect.GetWidth();
    plan.height = cachedRect.GetHeight();
    plan.u = ToFixed(uStart);
    plan.v = ToFixed(vStart);
    // One target pixel to the right adds a to u and c to v; one down adds b and d. At scale 2 the
    // inverse a is 0.5, so the step is 32768 and each source pixel is met twice.
    plan.dudx = ToFixed(inverseWorld.a);
    plan.dvdx = ToFixed(inverseWorld.c);
    plan.dudy = ToFixed(inverseWorld.b);
    plan.dvdy = ToFixed(inverseWorld.d);
    // For a clip wholly outside the image these limits cross, right below left or bottom below
    // top; RenderPlan tests for that.
    plan.left = std::max(source.left, 0);
    plan.top = std::max(source.top, 0);
    plan.right = std::min(source.right, image->GetWidth() - 1);
    plan.bottom = std::min(source.bottom, image->GetHeight() - 1);
    plan.smooth = smooth;
    plan.masked = mask != nullptr;
    plannedWorld = world;
    return true;
}

bool CLayer::MovedByFraction(const CMatrix2D& world) const
{
    // A direct cache is placed to the pixel whatever the move; a sampled one shows the picture at
    // the sub-pixel place it was sampled for.
    if (!sampling.valid || sampling.direct) {
        return false;
    }
    // A tx going from 10.25 to 13.25 keeps the cache, while 10.25 to 10.75 needs new samples. The
    // size is compared as well, since rounding can change it. A cut cache has renderPending set
    // and so does not get this far.
    const float dx = world.tx - plannedWorld.tx;
    const float dy = world.ty - plannedWorld.ty;
    return world.a != plannedWorld.a || world.b != plannedWorld.b || world.c != plannedWorld.c ||
           world.d != plannedWorld.d || dx != std::floor(dx) || dy != std::floor(dy) ||
           cachedRect.GetWidth() != sampling.width || cachedRect.GetHeight() != sampling.height;
}

void CLayer::Render(const CMatrix2D& world, int dirty, bool smooth)
{
    CSampling plan;
    if (PlanRender(world, dirty, smooth, plan)) {
        RenderPlan(plan);
    }
}

void CLayer::RenderPlan(const CSampling& plan)
{
    sampling = plan;
    if (plan.direct) {
        // The image itself becomes the cache, with no pixel copied, so RenderPlan must not draw
        // over it later.
        cachedSurface = image;
        return;
    }
    // A cache of the same shape that no one else holds is drawn over: every pixel is written again.
    std::shared_ptr<ISurface> cache = cachedSurface;
    // A count of 2 is the member plus the local pointer; more means that another holder, such as a
    // clone, still shows these pixels.
    if (!cache || cache == image || cache.use_count() != 2 || cache->GetWidth() != plan.width ||
        cache->GetHeight() != plan.height || cache->GetPixelBits() != image->GetPixelBits()) {
        auto made = std::make_shared<CSurface>();
        // On failure the old cache goes too, as it no longer fits cachedRect, and OnDraw then
        // draws nothing.
        if (made->Init(plan.width, plan.height, image->GetPixelBits(), 0)) {
            cachedSurface.reset();
            sampling = CSampling();
            return;
        }
        cache = std::move(made);
    }
    cachedSurface = cache;

    image->Lock();
    if (mask) {
        mask->Lock();
    }
    const unsigned char* base = image->GetRow(0);
    const unsigned char* maskBase = mask ? mask->GetRow(0) : nullptr;
    // A clip wholly outside the image leaves nothing to sample.
    const bool empty = plan.right < plan.left || plan.bottom < plan.top;
    if (!base || (mask && !maskBase) || empty) {
        if (mask) {
            mask->Unlock();
        }
        image->Unlock();
        // A reused cache still holds the previous picture, so leaving without clearing would show
        // it again.
        cache->Clear();
        return;
    }
    SampleJob job;
    job.base = base;
    job.pitch = image->GetPitch();
    job.maskBase = maskBase;
    job.maskPitch = mask ? mask->GetPitch() : 0;
    job.source = {plan.left, plan.top, plan.right, plan.bottom};
    job.cache = cache.get();
    job.width = plan.width;
    job.height = plan.height;
    job.rowU = plan.u;
    job.rowV = plan.v;
    job.stepUx = plan.dudx;
    job.stepVx = plan.dvdx;
    job.stepUy = plan.dudy;
    job.stepVy = plan.dvdy;
    const bool smoothly = plan.smooth;
    // One byte per pixel needs no masked variant, because SetMaskSurface refuses 8-bit images.
    // Anything else is sampled as four bytes.
    if (image->GetBytesPerPixel() == 1) {
        smoothly ? Sample<1, true, false>(job) : Sample<1, false, false>(job);
    } else if (mask) {
        smoothly ? Sample<4, true, true>(job) : Sample<4, false, true>(job);
    } else {
        smoothly ? Sample<4, true, false>(job) : Sample<4, false, false>(job);
    }
    if (mask) {
        mask->Unlock();
    }
    image->Unlock();
}

CBlitRect CLayer::PlaceCache(const ISurface& target, int cacheWidth, int cacheHeight) const
{
    // Never more than the cache holds, whatever rectangle the last placement computed.
    const int width = std::min(cachedRect.GetWidth(), cacheWidth);
    const int height = std::min(cachedRect.GetHeight(), cacheHeight);
    // The flag true makes the third and fourth values a width and a height; PlanRender passes
    // false with inclusive edges.
    return CBlitRect(CRect(cachedRect.GetLeft(), cachedRect.GetTop(), width, height, true),
                     CRect(0, 0, target.GetWidth(), target.GetHeight(), true));
}

void CLayer::OnDraw(const CMatrix2D& world, float alpha, int dirty)
{
    if (!image) {
        return;
    }
    // Comes before the checks on target and cache, because it may create the cache and it updates
    // the place used below.
    Render(world, dirty, true);
    ISurface* target = renderer ? renderer->GetRenderTarget() : nullptr;
    if (!target || !cachedSurface) {
        return;
    }
    const CBlitRect rect = PlaceCache(*target, cachedSurface->GetWidth(), cachedSurface->GetHeight());
    if (!rect.valid) {
        return;
    }
    const int opacity = OpacityOf(alpha);
    ISurface& source = *cachedSurface;
    // Tested before the pixel format, so this is the one mode in which 8-bit images are drawn.
    if (layerMode == LAYERMODE_COLORKEY) {
        const unsigned key = static_cast<unsigned>(colorKey);
        if (opacity == 255) {
            BlendColorKey(*target, source, rect, key);
        } else {
            BlendColorKey(*target, source, rect, key, opacity);
        }
        return;
    }
    // A masked image counts as 32-bit whatever its own format, because sampling has put the mask
    // into the fourth byte of the cache.
    const ISurface::PIXEL_BITS format = mask ? ISurface::PIXEL_BITS_32 : image->GetPixelBits();
    if (format == ISurface::PIXEL_BITS_8) {
        return;
    }
    const bool full = opacity == 255;
    // Here each pixel's own alpha takes part in the blend; the opaque variants further down serve
    // the remaining format. An unknown mode draws nothing in either case.
    if (format == ISurface::PIXEL_BITS_32) {
        switch (layerMode) {
        case LAYERMODE_NORMAL:
            full ? BlendNormal(*target, source, rect) : BlendNormal(*target, source, rect, opacity);
            break;
        case LAYERMODE_ADD:
            full ? BlendAdd(*target, source, rect) : BlendAdd(*target, source, rect, opacity);
            break;
        case LAYERMODE_MULTIPLY:
            full ? BlendMultiply(*target, source, rect) : BlendMultiply(*target, source, rect, opacity);
            break;
        case LAYERMODE_SCREEN:
            full ? BlendScreen(*target, source, rect) : BlendScreen(*target, source, rect, opacity);
            break;
        default:
            break;
        }
        return;
    }
    switch (layerMode) {
    case LAYERMODE_NORMAL:
        // Fully opaque pixels at full opacity replace the target, so a plain copy does.
        full ? CopyRect(*target, source, rect) : BlendNormalOpaque(*target, source, rect, opacity);
        break;
    case LAYERMODE_ADD:
        full ? BlendAddOpaque(*target, source, rect) : BlendAddOpaque(*target, source, rect, opacity);
        break;
    case LAYERMODE_MULTIPLY:
        full ? BlendMultiplyOpaque(*target, source, rect) : BlendMultiplyOpaque(*target, source, rect, opacity);
        break;
    case LAYERMODE_SCREEN:
        full ? BlendScreenOpaque(*target, source, rect) : BlendScreenOpaque(*target, source, rect, opacity);
        break;
    default:
        break;
    }
}

} // namespace taliven
