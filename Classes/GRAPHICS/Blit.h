#pragma once

#include "GRAPHICS/CBlitRect.h"
#include "GRAPHICS/ISurface.h"

namespace taliven {

// Pixel routines over four-byte surfaces (B, G, R, A). Each locks what it touches and unlocks before
// returning. The rectangle is clipped again to both surfaces, and surfaces that are not four bytes
// a pixel or have no pixels are left alone. Blends never change the destination's fourth byte.

// Copies all four bytes of every pixel.
void CopyRect(ISurface& destination, ISurface& source, const CBlitRect& rect);

// Sources with alpha (the fourth source byte weights each pixel; alpha 0 leaves it unchanged), at
// full opacity or with a layer opacity 0-254.
void BlendNormal(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendNormal(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendAdd(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendAdd(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendMultiply(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendMultiply(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendScreen(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendScreen(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);

// Sources without alpha (the fourth source byte is ignored). The opaque normal copy at full opacity
// is CopyRect.
void BlendNormalOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendAddOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendAddOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendMultiplyOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendMultiplyOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);
void BlendScreenOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect);
void BlendScreenOpaque(ISurface& destination, ISurface& source, const CBlitRect& rect, int opacity);

// Copies (or mixes by the opacity) every source pixel whose low 24 bits differ from the colour key
// (0xRRGGBB); the source's fourth byte is ignored.
void BlendColorKey(ISurface& destination, ISurface& source, const CBlitRect& rect, unsigned int key);
void BlendColorKey(ISurface& destination, ISurface& source, const CBlitRect& rect, unsigned int key,
                   int opacity);

// Fills every destination row with repeated copies of a source row, source rows cycling from 0.
// Bytes are copied as they are, except that an 8-bit source tiled into a four-byte destination is
// widened to opaque grey pixels.
void TileSurface(ISurface& destination, ISurface& source);

// Bilinear scale of the source rectangle into the destination rectangle of four-byte surfaces.
// Reductions below one half go through halving steps. Samples are clamped into the source surface.
void ScaleBilinear(float sourceX, float sourceY, float sourceWidth, float sourceHeight, float destinationX,
                   float destinationY, int destinationWidth, int destinationHeight, ISurface& source,
                   ISurface& destination);

} // namespace taliven
