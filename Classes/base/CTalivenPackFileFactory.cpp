/*
 * Hands out default-constructed CTalivenPackFile readers, owned by the caller, through the CFile
 * interface.
 */
#include "base/CTalivenPackFileFactory.h"

#include "base/CTalivenPackFile.h"

namespace taliven {

std::unique_ptr<CFile> CTalivenPackFileFactory::Create()
{
    return std::make_unique<CTalivenPackFile>();
}

} // namespace taliven
