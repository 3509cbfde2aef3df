#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven {

using tags::Has;

void CTaliven::TagLink(CScriptBlock& block, bool restoring)
{
    // A label is looked for in the file that held the tag. Without a label the block stays
    // without file, so a link with only a handler runs it instead of restarting the file.
    if (Has(block, "label") && !Has(block, "file")) {
        block.attributes["file"] = caret.file;
    }
    CLinkableTextRenderer& renderer = MessageRenderer();
    if (RefuseRestoredHandler(block, restoring)) {
        // The text that follows is shown, but as no part of any link.
        renderer.EndLink();
        return;
    }
    renderer.BeginLink([this, layer = messageLayer, action = block] { OnLinkClick(layer, action); });
    RecordText(block, restoring);
}

void CTaliven::TagLinkEnd(CScriptBlock& block, bool restoring)
{
    MessageRenderer().EndLink();
    RecordText(block, restoring);
}

void CTaliven::TagLinkReset(CScriptBlock&, bool)
{
    MessageRenderer().ResetLinks();
}

void CTaliven::TagLinkDisable(CScriptBlock&, bool)
{
    MessageRenderer().RestoreLinks();
}

} // namespace taliven
