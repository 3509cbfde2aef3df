/*
 * Runs screen transitions and the screenshot tags. A transition sets the stage's mode and starting
 * value, registers a tween that drives the screen alpha or the rule threshold, and then puts the
 * script into a wait whose kind decides whether the player can cut it short. When the tween
 * completes, its handler calls SkipTransition to finish. A rule image that cannot be used leaves
 * the current stage mode and script status alone.
 */
#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/TTween.h"
#include "GRAPHICS/TweenRegistry.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

#include <algorithm>
#include <memory>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

const char* const kRuleNotLoaded = "%s(%d): エクスターナルトランジション用のルール画像が読み込めません。";
const char* const kRuleNotGrey = "%s(%d): エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

// Beyond this the soft edge covers every rule value alike; the bound keeps 255 + vague in range.
constexpr int kMaxVague = 1 << 20;

} // namespace

void CTaliven::TagTrans(CScriptBlock& block, bool)
{
    const std::string& type = Attribute(block, "type");
    // Negative times become 0 before the cast; otherwise -1 would turn into 4294967295
    // milliseconds.
    const unsigned time = static_cast<unsigned>(std::max(0, Number(block, "time")));
    CStage* screen = stage.get();
    if (type == "0") {
        stage->EndTransition();
        ChangeStatus(STATUS_WAIT);
        // With type 0 there is nothing to animate, so the script only yields with a wait of zero
        // milliseconds.
        caret.waitUntil = WaitTimeAfter(0);
        return;
    }
    if (type == "1") {
        stage->transitionMode = CStage::TRANSITION_CROSSFADE;
        auto* fade = new TTween<int>([screen](int alpha) { screen->SetScreenAlpha(alpha); }, 0, 255, time, 0);
        transitionTween = RegisterTween(fade);
        // Sets the tween's starting value at once, so the screen does not show an older alpha
        // before the first tween step.
        stage->SetScreenAlpha(0);
        fade->SetCompletionHandler([this] { SkipTransition(); });
    } else if (type == "2") {
        auto rule = std::make_shared<CSurface>();
        // LoadFile returns nonzero on failure. The image is loaded and checked in a surface of its
        // own, so the stage's rule is replaced only by a usable one.
        if (stage->loaders->LoadFile(rule.get(), Attribute(block, "rule"))) {
            Log(1, Localize(kRuleNotLoaded).c_str(), caret.file.c_str(), block.line);
            return;
        }
        if (rule->GetPixelBits() != ISurface::PIXEL_BITS_8) {
            Log(1, Localize(kRuleNotGrey).c_str(), caret.file.c_str(), block.line);
            return;
        }
        // A rule of the stage's size is shared as it is; any other size is tiled into the stage's
        // existing rule surface.
        if (rule->GetWidth() == stage->GetWidth() && rule->GetHeight() == stage->GetHeight()) {
            stage->ruleSurface = rule;
        } else {
            TileSurface(*stage->ruleSurface, *rule);
        }
        const int vague = std::clamp(Number(block, "vague"), -kMaxVague, kMaxVague);
        stage->transitionMode = CStage::TRANSITION_RULE;
        stage->vague = vague;
        stage->threshold = -vague;
        // The threshold starts below the darkest rule value and ends above the brightest by the
        // width of the soft edge. With vague 64 it runs from -64 to 319, so pixels of value 0 and
        // of 255 both pass through the whole edge.
        auto* wipe = new TTween<int>([screen](int value) { screen->SetThreshold(value); }, -vague, 255 + vague, time, 0);
        transitionTween = RegisterTween(wipe);
        wipe->SetCompletionHandler([this] { SkipTransition(); });
    } else {
        return;
    }

    const std::string& input = Attribute(block, "input");
    if (Has(block, "input") && input == "0") {
        ChangeStatus(STATUS_WAIT);
    } else if (Has(block, "input") && input == "2") {
        // Input "2" lets the wait be skipped only if skipping is already on when the transition
        // starts. Without the attribute, or with another value, the wait is skippable.
        ChangeStatus(IsSkipping() ? STATUS_SKIPPABLE_WAIT : STATUS_WAIT);
    } else {
        ChangeStatus(STATUS_SKIPPABLE_WAIT);
    }
}

void CTaliven::TagFlip(CScriptBlock&, bool) { stage->EndTransition(); }

void CTaliven::TagTakeScreenshot(CScriptBlock&, bool) { stage->CaptureFrame(); }

void CTaliven::TagSaveScreenshot(CScriptBlock& block, bool)
{
    const std::string& file = Attribute(block, "file");
    if (RefuseUnconvertibleName(block, "file")) {
        return;
    }
    // The empty name is the file ".png" in the save folder; the stage refuses the others itself.
    if (!file.empty()) {
        RefusePath(block, "file", "save");
    }
    // Each missing dimension falls back to the stage's own size separately, so giving only a width
    // does not scale the height to match.
    const int width = Has(block, "width") ? Number(block, "width") : stage->GetWidth();
    const int height = Has(block, "height") ? Number(block, "height") : stage->GetHeight();
    stage->SaveScreenshot(file, width, height);
    stage->surfaceManager->Purge(file);
}

} // namespace taliven
