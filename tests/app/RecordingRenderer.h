#pragma once
// A text renderer that records what it is asked to show: "|" for a clear, "<u>" around text printed
// with the underline bit, "/" for a new line.
#include <string>

#include "text/CTextRenderer.h"

namespace taliven {

class RecordingRenderer : public CTextRenderer {
public:
    explicit RecordingRenderer(int code) { charset = code; }
    int Print(const char* text) override
    {
        const bool underlined = GetProperty().style & 0x20;
        shown += underlined ? "<u>" + std::string(text) + "</u>" : std::string(text);
        return 0;
    }
    void ClearNow() override { shown = "|"; }
    void NewLine() override { shown += "/"; }
    void Layout() override {}
    std::string shown;
};

} // namespace taliven
