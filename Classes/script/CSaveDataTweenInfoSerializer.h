#pragma once

#include "base/ISerializerExtension.h"
#include "script/CSaveData.h"

namespace taliven {

// Stores a CTextRenderer::CTweenInfo as a nested record of its nine fields, each under its own
// tag; reading leaves a field whose tag is absent as it was. Any other value is refused.
class CSaveData::CTweenInfoSerializer : public ISerializerExtension {
public:
    bool Write(CSerializer& archive, const std::any& value) override;
    bool Read(CSerializer& archive, const std::any& value) override;
};

} // namespace taliven
