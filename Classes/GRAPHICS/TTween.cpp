#include "GRAPHICS/TTween.h"

namespace taliven {

template class TTween<int>;

} // namespace taliven
