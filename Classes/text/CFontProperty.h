#pragma once

#include <map>
#include <string>

#include "base/ISerializable.h"
#include "text/CTextProperty.h"

namespace taliven {

// A style record that can be saved in the archive and written as, or set from, a font tag.
class CFontProperty : public ISerializable {
public:
    CFontProperty() = default;
    explicit CFontProperty(const CTextProperty& property) : property(property) {}

    CTextProperty& GetProperty() { return property; }
    const CTextProperty& GetProperty() const { return property; }

    // Every field under its own tag; reading leaves a field whose tag is absent unchanged.
    void Write(CSerializer& archive) override;
    void Read(CSerializer& archive) override;

    // The record as the text of a font tag: "font" and comma-separated key, value pairs.
    std::string ToString() const;
    // Sets the fields whose keys the map holds, as the font tag reads them; style words only add
    // bits, unknown layer modes and alignments leave the field as it was.
    void SetFromAttributes(const std::map<std::string, std::string>& attributes);

private:
    CTextProperty property;
};

} // namespace taliven
