/*
 * Sets the software flag from the settings and keeps the list of message layers in step with the
 * real ones.
 */
#include "script/CStageStandIn.h"

#include "base/CDynamicVariables.h"

#include <algorithm>

namespace taliven {

CStageStandIn::CStageStandIn(CGameWindow& window) : window(window)
{
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    CDynamicVariables::StringMap arguments;
    settings.TryGetStringMap("ApplicationArguments", arguments);
    // Either source is enough, and the switch counts by its presence, whatever its value.
    software = arguments.count("fsr") || settings.GetBool("ini.ForceSoftwareRender");
}

void CStageStandIn::ResetLayers()
{
    messageLayers.clear();
    currentMessageLayer.clear();
    renderer = CTextRendererStandIn();
    messages.Clear();
}

void CStageStandIn::SelectMessageLayer(const std::string& name, int layered)
{
    // Copied at each selection, so a charset set after construction is in place before the layer
    // is selected.
    messages.charset = charset;
    messages.SelectMessageLayer(name, layered);
    if (std::find(messageLayers.begin(), messageLayers.end(), name) == messageLayers.end()) {
        messageLayers.push_back(name);
    }
    currentMessageLayer = name;
}

} // namespace taliven
