#pragma once

#include "base/CBinaryStream.h"

#include <string>
#include <vector>

namespace taliven {

// One part of a multipart/form-data body: its header lines (without the final line end) and
// either a text or borrowed bytes; bytes of a size other than 0 are written instead of the text.
class CMimeMultiPart {
public:
    CMimeMultiPart(const std::string& header, const std::string& textValue);
    // The size and pointer are copied; the part never frees the bytes.
    CMimeMultiPart(const std::string& header, const CBinaryStream::CMemoryInfo& data);
    virtual ~CMimeMultiPart();

    // "Content-Disposition: form-data; name=..." with the field name (and file name, when not
    // empty) quoted; a double quote, CR or LF in them is written as %22, %0D or %0A.
    static std::string FormDataHeader(const std::string& name, const std::string& fileName = {});

    std::string header;
    std::string textValue;
    CBinaryStream::CMemoryInfo data;
};

// Writes the parts as a multipart/form-data body into the stream and returns its boundary: 32
// random letters and digits, drawn again while they occur in any part. The parts may be freed
// once the body is written.
std::string WriteMultipartBody(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts);

} // namespace taliven
