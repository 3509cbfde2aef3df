#pragma once

#include <map>
#include <string>

#include "GRAPHICS/IDisplayObject.h"

namespace taliven {

// Applies the layer words of a tag's attribute map to the target through its setters, in the
// order left, top, alpha, anchorx, anchory, rotate, xscale, yscale, reversex, reversey, visible,
// clip, layermode. Absent words leave their property alone; numbers are read as atoi reads them,
// scales in percent, switches are on unless exactly "0"; a clip needs exactly four parts and an
// unknown layer mode word changes nothing. A null target is ignored.
void ApplyLayerAttributes(IDisplayObject* target, const std::map<std::string, std::string>& attributes);

} // namespace taliven
