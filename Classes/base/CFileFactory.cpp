/*
 * Creates plain CFile readers; a derived factory can override this.
 */
#include "base/CFileFactory.h"

namespace taliven {

std::unique_ptr<CFile> CFileFactory::Create()
{
    return std::make_unique<CFile>();
}

} // namespace taliven
