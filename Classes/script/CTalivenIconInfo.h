#pragma once

#include "base/ISerializable.h"

#include <string>

namespace taliven {

// An indicator layer of a message layer (auto-mode icon, backlog layer): whether one was given
// and its name. Known to the interpreter as CTaliven::CIconInfo.
class CTalivenIconInfo : public ISerializable {
public:
    CTalivenIconInfo() = default;
    CTalivenIconInfo(const CTalivenIconInfo&) = default;
    CTalivenIconInfo& operator=(const CTalivenIconInfo&) = default;
    ~CTalivenIconInfo() override = default;

    void Write(CSerializer& archive) override;
    void Read(CSerializer& archive) override;

    bool enabled = false;
    std::string layer;
};

} // namespace taliven
