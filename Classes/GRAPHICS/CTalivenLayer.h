#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "GRAPHICS/CProgressiveLayerSet.h"

namespace taliven {

class CMja;
class CSurfaceManager;

// The scene node of the layer tags: the root, the containers of dotted ids and the leaves that
// show an image layer, a movie, a frame animation or message text. Besides the double-buffered
// pages it keeps the tweens that animate it, applies tag attributes to the next page and hands
// the surface-cache references its image layers hold back to the cache exactly once, when it
// lets go of them (destruction, a flip that drops a page's content, a replaced mask).
class CTalivenLayer : public CProgressiveLayerSet {
public:
    using LayerMap = std::map<std::string, std::shared_ptr<CTalivenLayer>>;

    // A container (the root and every intermediate level).
    explicit CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager);
    // A leaf showing a display object (a frame animation); with text set, a message text
    // renderer, whose content is never split between the pages.
    CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<IDisplayObject> object,
                  bool text = false);
    // A leaf showing an image layer, optionally driven by a movie player.
    CTalivenLayer(std::shared_ptr<CSurfaceManager> surfaceManager, std::shared_ptr<ILayer> layer,
                  std::shared_ptr<CMja> movie = nullptr);
    ~CTalivenLayer() override;

    CProgressiveDisplayObjectSet* GetChild(const std::string& id) override;
    IDisplayObject* GetContentForWrite() override;
    void Flip() override;
    void SetSurface(std::shared_ptr<ISurface> surface) override;
    void SetMaskSurface(std::shared_ptr<ISurface> mask) override;
    // On a container: reaches the image layers of the whole subtree, both pages.
    void SetEventEnabled(int kind, bool enabled) override;
    void Draw(const CMatrix2D& parent, float parentAlpha) override;
    IDisplayObject* Clone(bool copyValues) override;

    // 0 and out = the scene layer at the dotted id; 1 when there is none.
    virtual int FindLayer(const std::string& id, std::shared_ptr<CTalivenLayer>& out);
    // Adds the layer at id (or, for an empty id, every child) and all below it to out, under
    // prefix + their dotted ids relative to this node; next page only.
    virtual void CollectLayers(const std::string& id, LayerMap& out, const std::string& prefix);
    virtual void CollectLayers(const std::string& id, LayerMap& out);
    // Applies tag attributes to the next page only.
    virtual void ApplyAttributes(const std::map<std::string, std::string>& attributes);
    virtual void AddTween(unsigned id);
    virtual void StopTweens();
    // End values applied and completion handlers run; tweens added meanwhile are kept.
    virtual void FinishTweens();
    // Whether the next page still changes: a live tween of a visible node or of its subtree.
    virtual bool IsNextPageChanged();
    virtual bool IsMoviePlaying();
    // Adds a frame, or with an empty one the end mark, at time to the frame animation of both
    // pages; the cache references of a frame it replaces go back. True when there is no animation.
    bool AddAnimationFrame(std::shared_ptr<IDisplayObject> frame, unsigned time);
    // The movie player of a movie layer, or null.
    CMja* GetMovie() const { return movie.get(); }
    // The picture of the image layers changed in place: they draw it anew.
    void OnPixelsChanged();
    // Suspending makes draggable image layers of the subtree undraggable and remembers them;
    // resuming makes exactly those draggable again.
    virtual void SuspendDrag(bool suspend);

    // The same operations under the names the interpreter uses: true when there is no such layer;
    // an empty layer removes the id; the flip; whether the movie still plays.
    bool GetLayer(const std::string& id, std::shared_ptr<CTalivenLayer>& out) { return FindLayer(id, out) != 0; }
    void SetLayer(const std::string& id, std::shared_ptr<CTalivenLayer> layer) { SetChild(id, std::move(layer)); }
    void CommitPage() { Flip(); }
    bool IsContentPlaying() { return IsMoviePlaying(); }

    int GetShownAlpha() const { return shownAlpha; }
    void SetShownAlpha(int value) { shownAlpha = value; }
    bool IsText() const { return isText; }
    const std::set<unsigned>& GetTweenIds() const { return tweenIds; }

protected:
    CProgressiveDisplayObjectSet* MakeEmpty() const override;

private:
    using SurfaceCounts = std::map<ISurface*, int>;
    static void CountSurfaces(const IDisplayObject* object, bool masksOnly, SurfaceCounts& counts);
    // The references both pages hold together: split pages share what they were cloned with.
    SurfaceCounts HeldSurfaces(bool masksOnly) const;
    void ReleaseDropped(const SurfaceCounts& before, const SurfaceCounts& after);

    int shownAlpha = 255;
    std::shared_ptr<CSurfaceManager> surfaceManager;
    std::shared_ptr<CMja> movie;
    bool isText = false;
    std::set<unsigned> tweenIds;
    bool dragSuspended[2] = {false, false};
};

} // namespace taliven
