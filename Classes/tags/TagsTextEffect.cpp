/*
 * Builds the lists of tweens that text uses when it appears or leaves, and starts the show and
 * hide lists on request. A tag picks one list by its type, then either empties it or adds one
 * entry, so a script normally sends init followed by several adds. Four lists belong to the
 * current message layer and four to the backlog.
 */
#include "base/MbString.h"
#include "script/CBackLog.h"
#include "script/CTaliven.h"
#include "tags/EaseNames.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

int ParamOf(const std::string& name, bool& entire)
{
    static const char* const kNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    // With "entirealpha" the prefix of six letters is cut off, leaving "alpha", so the result is 2
    // with entire set. An unknown word such as "entirefoo" gives 6 with entire cleared.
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
    const int type = tags::EaseTypeOfName(name);
    // EaseTypeOfName gives 0 for a name it does not know, so a missing or misspelt ease becomes
    // 31; only the word "none" yields 0.
    return type != 0 ? type : 31;
}

} // namespace

void CTaliven::TagSceTween(CScriptBlock& block, bool)
{
    const std::string& type = Attribute(block, "type");
    // Stays null for an unknown type, which makes both init and add do nothing.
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
    info.diff = Number(block, "diff");
    info.delay = Number(block, "delay");
    // When both are given, time wins over msec; with neither, the entry keeps the time it was
    // constructed with.
    if (Has(block, "time")) {
        info.time = Number(block, "time");
    } else if (Has(block, "msec")) {
        info.time = Number(block, "msec");
    }
    info.randomdelay = Has(block, "randomdelay") && Attribute(block, "randomdelay") != "0";
    info.out = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    // Indexes 3 and 4 are xscale and yscale in ParamOf's table. Their difference is written in
    // percent and needs converting, while the other properties use the number as it is.
    if (info.param == 3 || info.param == 4) {
        info.diff = PercentToFixed(info.diff);
    }
    list->push_back(info);
}

void CTaliven::TagSceIn(CScriptBlock& block, bool restoring)
{
    CLinkableTextRenderer& renderer = MessageRenderer();
    // Tweens still running are finished first, so that the show list does not start on top of
    // them.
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
