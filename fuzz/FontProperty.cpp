// Reads arbitrary bytes as the archive of a style record and as the attributes of a font tag, and
// checks that both forms read back to the record they came from.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/CSerializer.h"
#include "base/MbString.h"
#include "text/CFontProperty.h"

using namespace taliven;

namespace {

std::vector<unsigned char> Archive(CFontProperty& property)
{
    CSerializer archive;
    property.Write(archive);
    CBinaryStream::CMemoryInfo* data = archive.GetData();
    return std::vector<unsigned char>(data->data, data->data + data->size);
}

std::map<std::string, std::string> Attributes(const std::string& text)
{
    std::vector<std::string> items;
    SplitEscaped(text.c_str(), items, ",", "\\");
    std::map<std::string, std::string> map;
    for (size_t i = 1; i + 1 < items.size(); i += 2)
        map[items[i]] = items[i + 1];
    return map;
}

// The text form writes faces as they are, so only faces without its delimiters read back.
bool Plain(const std::string& face)
{
    return face.find_first_of(",\\") == std::string::npos && face.find('\0') == std::string::npos;
}

void CheckTextForm(const CFontProperty& property)
{
    const CTextProperty& p = property.GetProperty();
    if (!Plain(p.face) || !Plain(p.rubyFace) || p.face.empty() || p.rubyFace.empty())
        return;
    const std::string text = property.ToString();
    CFontProperty parsed;
    parsed.GetProperty().style = 0;
    parsed.GetProperty().layerMode = p.layerMode;
    parsed.GetProperty().align = p.align;
    parsed.SetFromAttributes(Attributes(text));
    // Percent and 16.16 both truncate, so a scale that is no whole percentage reads back lower;
    // the text must hold its percentage, and everything else must read back exactly.
    CTextProperty& q = parsed.GetProperty();
    const int32_t* scales[] = {&p.entireXScale, &p.entireYScale, &p.xScale, &p.yScale};
    int32_t* parsedScales[] = {&q.entireXScale, &q.entireYScale, &q.xScale, &q.yScale};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(static_cast<long long>(*scales[i]) - *parsedScales[i]) > 65536 / 100 + 1)
            std::abort();
        *parsedScales[i] = *scales[i];
    }
    if (parsed.ToString() != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFontProperty fromArchive;
    CSerializer in;
    in.Attach(data, static_cast<uint32_t>(size));
    fromArchive.Read(in);
    const std::vector<unsigned char> written = Archive(fromArchive);
    CFontProperty again;
    CSerializer back;
    back.Attach(written.data(), static_cast<uint32_t>(written.size()));
    again.Read(back);
    if (Archive(again) != written)
        std::abort();
    CheckTextForm(fromArchive);

    const std::string text(reinterpret_cast<const char*>(data), size);
    CFontProperty fromTag;
    fromTag.SetFromAttributes(Attributes(text.c_str()));
    CheckTextForm(fromTag);
    return 0;
}
