/*
 * Turns mouse drags into values and values into handle positions along one axis. SetAttributes
 * loads both pictures, works out the track, which is the distance the handle can travel, and
 * places the handle for the starting value through OffsetOf. OnUpdate does the reverse on each
 * pass while the button is held: pointer to position, position to value, value to onSlide. Both
 * directions share minimum, range and track, so SetAttributes has to succeed before dragging gives
 * useful values.
 */
#include "GRAPHICS/CUISlider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/ILayerFactory.h"
#include "GRAPHICS/ISurfaceFactory.h"
#include "app/CInput.h"

namespace taliven {

CUISlider::CUISlider(ILayerFactory* layers, ISurfaceFactory* surfaces, CGraphicLoaders* pictureLoaders)
    : layerFactory(layers), surfaceFactory(surfaces), loaders(pictureLoaders), background(layers->Create()),
      handle(layers->Create())
{
}

CUISlider::~CUISlider() = default;

IDisplayObject* CUISlider::Clone(bool copyValues)
{
    auto* copy = new CUISlider(layerFactory, surfaceFactory, loaders);
    if (copyValues) {
        copy->CopyProperties(*this);
        copy->vertical = vertical;
        // The layers are shared, so dragging either slider moves the handle picture of both.
        // Without copyValues the copy keeps the fresh layers from its constructor.
        copy->background = background;
        copy->handle = handle;
        copy->track = track;
        copy->minimum = minimum;
        copy->range = range;
        copy->onSlide = onSlide;
        copy->dragging = dragging;
        copy->lastPos = lastPos;
    }
    return copy;
}

int CUISlider::OffsetOf(long long value) const
{
    // A zero range would divide by zero. With minimum 0, range 100 and track 200, the value 25
    // gives 50, and 150 gives 300, cut to 200. A negative range works too: from 100 down to 0, the
    // value 75 gives -25 * 200 / -100 = 50.
    if (range == 0 || track <= 0) {
        return 0;
    }
    // 64 bits: the range times the track may pass 32 bits; a value beyond a bound stays at its end.
    const long long offset = (value - minimum) * track / range;
    return static_cast<int>(std::clamp<long long>(offset, 0, track));
}

int CUISlider::SetAttributes(const Attributes& attributes)
{
    const auto has = [&attributes](const char* key) { return attributes.count(key) != 0; };
    try {
        if (has("width")) {
            vertical = false;
            // A size is given as both sides or not at all.
            if (!has("height")) {
                return 1;
            }
        } else if (has("height")) {
            vertical = true;
        } else {
            return 1;
        }
        // Checked up front because at() throws out_of_range for a missing key, which the handler
        // below does not catch; it covers values of the wrong type.
        for (const char* key : {"x", "y", "background_path", "controller_path", "var_min", "var_max", "var_now",
                                "onslide"}) {
            if (!has(key)) {
                return 1;
            }
        }
        const auto number = [&attributes](const char* key) { return std::any_cast<int>(attributes.at(key)); };
        const auto text = [&attributes](const char* key) { return std::any_cast<std::string>(attributes.at(key)); };
        minimum = number("var_min");
        // Subtracted in 64 bits, since the bounds may lie further apart than an int can hold:
        // -2000000000 to 2000000000 is 4000000000 and is cut to 2147483647.
        range = static_cast<int>(std::clamp<long long>(static_cast<long long>(number("var_max")) - minimum, INT32_MIN,
                                                       INT32_MAX));
        onSlide = std::any_cast<SlideFunction>(attributes.at("onslide"));
        const int x = number("x");
        const int y = number("y");
        const long long now = number("var_now");

        std::shared_ptr<ISurface> backgroundSurface = surfaceFactory->Create();
        if (loaders->LoadFile(backgroundSurface.get(), text("background_path"))) {
            return 1;
        }
        background->SetLeft(x);
        background->SetTop(y);
        background->SetSurface(backgroundSurface);
        std::shared_ptr<ISurface> handleSurface = surfaceFactory->Create();
        if (loaders->LoadFile(handleSurface.get(), text("controller_path"))) {
            return 1;
        }
        handle->SetSurface(handleSurface);
        if (!vertical) {
            // Measured once both surfaces are set. A background of 200 and a handle of 20 leave a
            // track of 180; a handle larger than the background gives 0, which pins it to the
            // start.
            track = std::max(0, background->GetWidth() - handle->GetWidth());
            handle->SetLeft(x + OffsetOf(now));
            handle->SetTop(y);
        } else {
            track = std::max(0, background->GetHeight() - handle->GetHeight());
            handle->SetLeft(x);
            handle->SetTop(y + OffsetOf(now));
        }
    } catch (const std::bad_any_cast&) {
        return 1;
    }
    return 0;
}

void CUISlider::OnUpdate(const CMatrix2D& world, float, int)
{
    CInput* input = GetInput();
    if (!input || !input->IsDown(1)) {
        dragging = false;
        return;
    }
    const CPoint mouse = input->GetClientMousePoint();
    float u = 0.0f;
    float v = 0.0f;
    // Brings the centre of the mouse pixel into the slider's own coordinates, where the pictures
    // are placed.
    CMatrix2D(world, true).TransformPoint(static_cast<float>(mouse.GetX()) + 0.5f,
                                          static_cast<float>(mouse.GetY()) + 0.5f, u, v);
    // The along-track coordinate and the handle's start for it (the pointer holds its middle).
    float& along = vertical ? v : u;
    // Saved before the next statement, because along is a reference to u or v and the shift by
    // half a handle overwrites the pointer's coordinate there.
    const float pressedAt = along;
    along -= static_cast<float>((vertical ? handle->GetHeight() : handle->GetWidth()) / 2);
    if (!dragging) {
        // The press lands where the pointer is, not half a handle beside it.
        const float pu = vertical ? u : pressedAt;
        const float pv = vertical ? pressedAt : v;
        // A drag needs the press itself to land on the background; moving onto it with the button
        // already down starts nothing. The starting pass returns without moving the handle, which
        // follows from the next update on.
        if (input->IsDownEdge(1) && static_cast<float>(background->GetLeft()) <= pu &&
            pu <= static_cast<float>(background->GetRight()) && static_cast<float>(background->GetTop()) <= pv &&
            pv <= static_cast<float>(background->GetBottom())) {
            dragging = true;
        }
        return;
    }
    // A resting pointer reports nothing. One that moves on beyond an end still calls onSlide, with
    // the same bound again.
    if (along == lastPos) {
        return;
    }
    lastPos = along;
    const int start = vertical ? background->GetTop() : background->GetLeft();
    int position = 0;
    if (along < static_cast<float>(start)) {
        position = start;
    } else if (along < static_cast<float>(start + track)) {
        position = static_cast<int>(std::floor(along));
    } else {
        position = start + track;
    }
    if (vertical) {
        handle->SetTop(position);
    } else {
        handle->SetLeft(position);
    }
    // With start 10, track 180, minimum 0 and range 100, a coordinate of 55.4 gives position 55
    // and value 45 * 100 / 180 = 25. At the far end the quotient is exactly the range, so the
    // upper bound can be reached. Without a track the minimum is reported.
    long long value = minimum;
    if (track > 0) {
        value += static_cast<long long>(position - start) * range / track;
    }
    if (onSlide) {
        onSlide(static_cast<int>(value));
    }
}

void CUISlider::OnDraw(const CMatrix2D& world, float alpha, int)
{
    background->Draw(world, alpha);
    handle->Draw(world, alpha);
}

} // namespace taliven
