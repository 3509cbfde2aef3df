/*
 * Builds a multipart/form-data body from parts that hold a text or borrowed bytes.
 * WriteMultipartBody first draws a boundary that occurs in none of them, then writes the parts
 * between boundary lines. ContentOf picks the content both for that search and for the writing, so
 * the bytes checked are the bytes sent.
 */
#include "net/CMimeMultiPart.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace taliven {

CMimeMultiPart::CMimeMultiPart(const std::string& header, const std::string& textValue)
    : header(header), textValue(textValue)
{
}

CMimeMultiPart::CMimeMultiPart(const std::string& header, const CBinaryStream::CMemoryInfo& data)
    : header(header), data(data.data, data.size)
{
}

CMimeMultiPart::~CMimeMultiPart() = default;

namespace {

// Escaping keeps a name inside its quotes and on its line: a"b is written as "a%22b". Other bytes
// pass unchanged.
void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    out += '"';
}

// The view borrows from the part, which must outlive it. A part made from 0 bytes falls back to
// its empty text.
std::string_view ContentOf(const CMimeMultiPart& part)
{
    if (part.data.size != 0) {
        return {reinterpret_cast<const char*>(part.data.data), part.data.size};
    }
    return part.textValue;
}

bool Occurs(const std::vector<CMimeMultiPart>& parts, const std::string& boundary)
{
    return std::any_of(parts.begin(), parts.end(), [&boundary](const CMimeMultiPart& part) {
        return ContentOf(part).find(boundary) != std::string_view::npos ||
            part.header.find(boundary) != std::string::npos;
    });
}

} // namespace

std::string CMimeMultiPart::FormDataHeader(const std::string& name, const std::string& fileName)
{
    std::string header = "Content-Disposition: form-data; name=";
    AppendQuoted(header, name);
    if (!fileName.empty()) {
        header += "; filename=";
        AppendQuoted(header, fileName);
    }
    return header;
}

std::string WriteMultipartBody(CBinaryStream& stream, const std::vector<CMimeMultiPart>& parts)
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static std::mt19937_64 random{std::random_device{}()};
    // The array has 62 characters and a closing 0, so sizeof is 63 and the highest index is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string boundary;
    do {
        boundary.assign(32, '0');
        for (char& c : boundary) {
            c = kAlphabet[pick(random)];
        }
    } while (Occurs(parts, boundary));

    const std::string dashes = "--" + boundary;
    auto write = [&stream](std::string_view bytes) {
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    };
    for (const CMimeMultiPart& part : parts) {
        write(dashes);
        write("\r\n");
        write(part.header);
        // Ends the part's last header line and adds the empty line before the content.
        write("\r\n\r\n");
        write(ContentOf(part));
        write("\r\n");
    }
    // Without parts, this closing line is the whole body.
    write(dashes);
    write("--\r\n");
    return boundary;
}

} // namespace taliven
