#include "base/MbString.h"
#include "script/CBackLog.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <cstdlib>
#include <cstring>

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

int ParamOf(const std::string& name, bool& entire)
{
    static const char* const kNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    entire = name.rfind("entire", 0) == 0;
    const std::string plain = entire ? name.substr(6) : name;
    for (int i = 0; i < 6; ++i) {
        if (plain == kNames[i]) {
            return i;
        }
    }
    entire = false;
    return 6;
}

int EaseOf(const std::string& name)
{
    if (name == "none") {
        return 0;
    }
    static const char* const kKinds[] = {"quad", "cubic", "quart", "quint", "expo", "circ",
                                         "sine", "back", "elastic", "bounce"};
    static const char* const kWays[] = {"easein_", "easeout_", "easeinout_"};
    for (int k = 0; k < 10; ++k) {
        for (int w = 0; w < 3; ++w) {
            if (name == std::string(kWays[w]) + kKinds[k]) {
                return 1 + k * 3 + w;
            }
        }
    }
    return 31;
}

} // namespace

void CTaliven::TagSceTween(CScriptBlock& block, bool)
{
    const std::string& type = Attribute(block, "type");
    CTextRenderer::TweenList* list = nullptr;
    if (type == "in") {
        list = &sceInTweens[messageLayer];
    } else if (type == "out") {
        list = &sceOutTweens[messageLayer];
    } else if (type == "show") {
        list = &sceShowTweens[messageLayer];
    } else if (type == "hide") {
        list = &sceHideTweens[messageLayer];
    } else if (type == "backlog_down_in") {
        list = &backLog->GetTweenList(false, false);
    } else if (type == "backlog_down_out") {
        list = &backLog->GetTweenList(false, true);
    } else if (type == "backlog_up_in") {
        list = &backLog->GetTweenList(true, false);
    } else if (type == "backlog_up_out") {
        list = &backLog->GetTweenList(true, true);
    }
    const std::string& mode = Attribute(block, "mode");
    if (mode == "init") {
        if (list) {
            list->clear();
        }
        return;
    }
    if (mode != "add" || !list) {
        return;
    }
    CTextRenderer::CTweenInfo info;
    info.param = ParamOf(Attribute(block, "param"), info.entire);
    info.ease = EaseOf(Attribute(block, "ease"));
    info.diff = std::atoi(Attribute(block, "diff").c_str());
    info.delay = std::atoi(Attribute(block, "delay").c_str());
    if (Has(block, "time")) {
        info.time = std::atoi(Attribute(block, "time").c_str());
    } else if (Has(block, "msec")) {
        info.time = std::atoi(Attribute(block, "msec").c_str());
    }
    info.randomdelay = Has(block, "randomdelay") && Attribute(block, "randomdelay") != "0";
    info.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    if (info.param == 3 || info.param == 4) {
        info.diff = PercentToFixed(info.diff);
    }
    list->push_back(info);
}

void CTaliven::TagSceIn(CScriptBlock& block, bool restoring)
{
    CLinkableTextRenderer& renderer = MessageRenderer();
    renderer.FinishTweens();
    renderer.StartTweens(sceShowTweens[messageLayer], false);
    RecordText(block, restoring);
}

void CTaliven::TagSceOut(CScriptBlock& block, bool restoring)
{
    CLinkableTextRenderer& renderer = MessageRenderer();
    renderer.FinishTweens();
    renderer.StartTweens(sceHideTweens[messageLayer], false);
    RecordText(block, restoring);
}

} // namespace taliven
