/*
 * Turns mode tags into switches on the interpreter: skipping, automatic mode, read tracking, the
 * rclick file and autosave. The allow or mode switch is read on each use of its tag, while
 * optional switches such as unread or stopbyclick keep their old value when absent.
 */
#include "script/CTaliven.h"

#include "base/MbString.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

// A switch is on unless it is exactly "0"; an absent one reads as empty, which is on.
bool IsOn(const CScriptBlock& block, const char* key) { return Attribute(block, key) != "0"; }

} // namespace

void CTaliven::TagSkip(CScriptBlock& block, bool)
{
    SetSkipAllowed(IsOn(block, "allow"));
    if (Has(block, "unread")) {
        skipUnread = IsOn(block, "unread");
    }
}

void CTaliven::TagAutoMode(CScriptBlock& block, bool)
{
    CIconInfo& icon = autoModeIcons[messageLayer];
    if (Has(block, "layer")) {
        icon.enabled = true;
        icon.layer = Attribute(block, "layer");
    } else {
        // The icon's layer name stays; only the switch goes off.
        icon.enabled = false;
    }
    if (Has(block, "stopbyclick")) {
        stopByClick = IsOn(block, "stopbyclick");
    }
    if (Has(block, "stopbystop")) {
        stopByStop = IsOn(block, "stopbystop");
    }
    if (Has(block, "syncse")) {
        syncSe.clear();
        Split(Attribute(block, "syncse").c_str(), syncSe, ",");
    }
    // Called last, so the switches above already hold their new values.
    SetAutoModeAllowed(IsOn(block, "allow"));
}

void CTaliven::TagAlreadyRead(CScriptBlock& block, bool) { readTracking = IsOn(block, "mode"); }

void CTaliven::TagRclick(CScriptBlock& block, bool)
{
    rclickAllowed = IsOn(block, "allow");
    if (Has(block, "file")) {
        rclickFile = Attribute(block, "file");
    }
}

void CTaliven::TagAutoSave(CScriptBlock& block, bool)
{
    const std::string& mode = Attribute(block, "allow");
    // Only these three exact values count, "2" giving 2; anything else, or no attribute, keeps the
    // old mode.
    if (mode == "0" || mode == "1" || mode == "2") {
        autosaveMode = mode[0] - '0';
    }
}

} // namespace taliven
