#pragma once

namespace taliven {

class CSerializer;

// A record that stores itself in the tagged archive. Write puts each field under its own small
// tag; Read leaves a field unchanged when the archive lacks its tag, so old data still loads.
class ISerializable {
public:
    ISerializable() = default;
    ISerializable(const ISerializable&) = default;
    ISerializable& operator=(const ISerializable&) = default;
    virtual ~ISerializable() = default;

    virtual void Write(CSerializer& archive) = 0;
    virtual void Read(CSerializer& archive) = 0;
};

} // namespace taliven
