#pragma once

#include <any>
#include <memory>

namespace taliven {

class CSerializer;

// Stores values that are not ISerializable. The archive offers each value as a std::any holding a
// non-const pointer to it (T*, when writing too); an extension that knows the pointer type writes
// or reads the value through the archive and returns true, any other returns false untouched.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;

    virtual bool Write(CSerializer& archive, const std::any& value) = 0;
    virtual bool Read(CSerializer& archive, const std::any& value) = 0;
};

// Appends to the process-wide list; extensions are asked in registration order and never removed.
void RegisterSerializerExtension(std::shared_ptr<ISerializerExtension> extension);

} // namespace taliven
