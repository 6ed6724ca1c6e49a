#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>
#include "engine/backend/sdl/GlContext.h"

// A frame's drawing kept as a list of items (a blit, a text, a line, a fill, a scene view)
// and the page it made kept in a framebuffer of its own. The next frame's list is compared
// with the last one: only the rectangles where items differ are drawn again (every item that
// reaches into them, in order, under a scissor); the rest of the page stays as it was. A
// scene view is drawn at once into a layer of its own (see-through where nothing is drawn)
// and laid over the page as one of the items; its pixels are read back and compared with
// those the page shows, and it counts as changed only where they differ (in tiles). What
// the items before the first view make is kept too, in a framebuffer of its own, brought up
// to date where they changed: the page is drawn again from it round a view instead of from
// the pictures under the view. A
// see-through picture over the whole screen after the view (a menu's frame over its model)
// is kept as its sampled colours, laid over the page texel for pixel with its blending; right
// after the first view it is kept laid over the picture under that view too, which is laid
// round the view at once, the sampled colours only over the view.
// Used with the backend's drawing lock held and the context current.
class CGlPage {
public:
    enum { ITEM_QUADS = 0, ITEM_LINE, ITEM_FILL, ITEM_LAYER };
    // DrawLayer: the kept picture of the items under the first view; the sampled colours of
    // the see-through picture over the screen, blended.
    // LAYER_COMPOSED: the sampled picture laid over the picture under the first view.
    enum { LAYER_UNDER = -2, LAYER_SAMPLED = -3, LAYER_COMPOSED = -4 };
    struct tagItem {
        int kind = ITEM_QUADS;
        int texture = -1;             // quads: texture table id, -1 untextured
        unsigned int serial = 0;      // of the picture the id named when it was drawn; a view's: set when compared
        int asFont = 0, blend = 1;    // as CGlContext::Queue2D takes them
        int first = 0, count = 0;     // vertices in the list's array (4 a quad, 2 a line, 1 a fill)
        int layer = -1;               // ITEM_LAYER: its slot
        float bounds[4] = {0, 0, 0, 0};   // left, top, right, bottom in video-mode pixels
        unsigned long long hash = 0;
    };
    struct tagRect { float x0 = 0, y0 = 0, x1 = 0, y1 = 0; };
    struct tagList {
        std::vector<tagItem> items;
        std::vector<CGlContext::tag2DVertex> vertices;
        // Where the views' pixels differ from the last frame's (video-mode pixels): part of
        // the damage beside the items'.
        std::vector<tagRect> changed;
        void Clear() { items.clear(); vertices.clear(); changed.clear(); }
        // Appends an item with its vertices; its bounds and hash from them.
        void Add(tagItem item, const CGlContext::tag2DVertex* v, int count);
        // A view's piece is the same as one of the same view when both views' pixels were
        // compared with the frame before (serial set): what changed is in `changed`.
        bool Same(const tagItem& a, const tagList& other, const tagItem& b) const;
    };

    // The rectangles (video-mode pixels, whole) where the pixels of now may differ from those
    // of before: the bounds of every item of either list without an equal partner in the
    // other, partners kept in order. Clipped to width x height; overlapping ones merged.
    static std::vector<tagRect> Damage(const tagList& before, const tagList& now, int width, int height);

    CGlPage() = default;
    CGlPage(const CGlPage&) = delete;
    CGlPage& operator=(const CGlPage&) = delete;

    // Frees the framebuffers; with their context current. Forget: their context is gone.
    void Release();
    void Forget();
    // Framebuffers of the drawable's size in the current context; false when the driver has
    // none (the frame is then drawn straight to the window). onWindow: the window's back
    // buffer keeps what it showed through a swap, and is the page itself (no copy).
    bool Prepare(unsigned int contextSerial, int drawableWidth, int drawableHeight, bool onWindow);
    void Invalidate() { valid = false; }
    bool IsValid() const { return valid; }
    bool IsOnWindow() const { return onWindow; }

    tagList& Current() { return now; }
    const tagList& Previous() const { return before; }

    // Draws a scene view into layer slot: binds its framebuffer, clear where the last view
    // drew. EndLayer binds the window again.
    // clearLast false: left to the caller (ClearLayer clears where the last view drew).
    bool BeginLayer(int slot, bool clearLast = true);
    // The framebuffer of slot made, not bound.
    bool MakeLayer(int slot);
    void ClearLayer(int slot);
    // Whether the layer of slot holds what its view last drew (not to be cleared whole), and
    // where (its bounds).
    bool LayerKept(int slot, int rect[4]) const;
    void EndLayer();
    // The drawable rectangle (GL's, bottom up: x, y, width, height) the layer of slot last
    // drew in; Discard: it may hold more, so it is cleared whole next time.
    void SetLayerBounds(int slot, const int rect[4]);
    void DiscardLayer(int slot);
    // After a view drew into the layer of slot and its bounds were set: its pixels read back
    // and compared with those the page shows, where they differ added to the current list's
    // `changed`. False when there is nothing to compare with (the view's pieces then count
    // as changed in all their bounds). scale, offsetX, offsetY: the video mode in the drawable.
    bool CompareLayer(int slot, float scale, float offsetX, float offsetY);
    // The same, left until the redraw (or a Settle) so that the driver draws the view while
    // the frame goes on: the view's items (of slot) then take the comparison's answer as
    // their serial. Restart: a frame begun again drops what is left.
    void QueueCompare(int slot, float scale, float offsetX, float offsetY);
    // A view drawn again only within rect (drawable pixels, bottom up; empty: nowhere): that
    // is taken as changed, without a comparison; the pixels it changed are not known.
    // parts: where within it the pixels can differ (video-mode pixels: left, top, right, bottom).
    void QueueChange(int slot, const int rect[4], const std::vector<std::array<float, 4>>& parts, float scale, float offsetX, float offsetY);
    void Settle();
    // The slots of views drawn into their layers only where they changed and dropped here:
    // their layers hold pixels the page was not told of.
    std::vector<int> Restart();

    // A view drawn straight onto the page in the window's back buffer, texel for pixel, only
    // where its pieces moved (ViewOnWindow: where that can be; its pixels marked with
    // TakeStamp's stamp), its layer left as it was (stale, cleared whole next time). Taken as
    // changed all over rect, as QueueChange takes it. The redraw then lays the picture under
    // it round those pixels; where it has to draw any other part of the view, late draws the
    // view whole into its layer first and the view is laid from there as it otherwise is.
    // rect: drawable pixels, bottom up (empty: the view drew nothing).
    bool ViewOnWindow() const { return valid && ViewFirst(); }
    unsigned int TakeStamp();
    void DrawnOnWindow(int slot, const int rect[4], unsigned int withStamp, std::function<void(int slot)> late, float offsetX, float offsetY);
    int GetViewOnWindow() const { return onWindowView.slot; }
    // After a redraw: the view drawn on the window had its depth put back to the far plane
    // wherever it drew (its pixels took the sampled picture over them, which writes it).
    bool ViewDepthReset() const { return viewDepthReset; }
    // The view's layer made whole now (the frame goes on without the kept page, or is begun
    // again: BeginScene forgets it).
    void LateView();
    void ForgetViewOnWindow() { onWindowView = tagOnWindow{}; }

    // Draws what differs from the kept page into it and copies the page to the window's back
    // buffer. scale, offsetX, offsetY: the video mode in the drawable. execute draws one item
    // of the current list (in 2-D state, under the scissor set); it may change the state.
    using tagExecute = std::function<void(const tagItem& item, const int scissor[4])>;
    // flush: after the items of each rectangle, before the scissor moves on.
    void Redraw(int videoWidth, int videoHeight, float scale, float offsetX, float offsetY, const tagExecute& execute,
                const std::function<void()>& flush);
    // After a redraw: this frame's list becomes the one the next is compared with.
    void Keep();

    // Draws the layer of slot over the current target within the bounds it drew in: its
    // drawn pixels replace what is there. LAYER_UNDER: the picture under the first view, all
    // of it, as it is (within the scissor set); LAYER_SAMPLED: the sampled picture, blended
    // as the picture is. During a redraw of several rectangles it may lay itself over all of
    // them in one draw.
    void DrawLayer(int slot);

    // What the last redraw drew, in video-mode pixels: tests and the bench read it.
    long long GetRedrawnPixels() const { return redrawnPixels; }
    // Where the last redraw drew (drawable pixels, bottom up: x, y, width, height), unless it
    // drew the whole page anew: outside them the page is as the frame before left it.
    bool RedrewWhole() const { return redrewWhole; }
    const std::vector<std::array<int, 4>>& GetRedrawnBoxes() const { return redrawnBoxes; }
    int GetRedraws() const { return redraws; }
    // The stencil stamps used before the window's stencil is cleared again (at most 255);
    // tests make the round short.
    void SetStampRound(unsigned int n) { stampRound = std::clamp(n, 1u, 255u); }

    // A drawable rectangle (x, y bottom up, width, height) in video-mode pixels.
    tagRect VideoRect(const int rect[4], float scale, float offsetX, float offsetY) const;

private:
    // copy: a plain texture holding what the target drew, never drawn into itself. The
    // software renderer finishes all its work before a draw that samples a texture any of its
    // past passes drew into (it keeps them until it reuses them), so a picture drawn seldom and
    // laid every frame is laid from its copy.
    struct tagTarget { unsigned int fbo = 0, colour = 0, depth = 0, copy = 0; int rect[4] = {0, 0, 0, 0}; bool fresh = true; };
    unsigned int MakeTexture() const;
    bool MakeTarget(tagTarget& t, bool withDepth);
    void FreeTarget(tagTarget& t);
    // Brings t's copy up to date within boxes (drawable pixels, bottom up: x, y, width,
    // height) from t's framebuffer, bound; all of it when the copy is new. Without one (an
    // error), t is laid from its own texture.
    void CopyOut(tagTarget& t, const std::vector<std::array<int, 4>>& boxes);
    void BindPage();
    static bool Covers(const tagList& list, const tagItem& item, const tagRect& r, float scale, float offsetX, float offsetY);
    void CopyToWindow();
    // Brings the picture of the items before the first view up to date; false when there is
    // none to be had (no view, nothing under it, or no framebuffer).
    bool UpdateUnder(size_t viewAt, int videoWidth, int videoHeight, float scale, float offsetX, float offsetY,
                     const tagExecute& execute, const std::function<void()>& flush);
    // Draws into r the items of list from `from` that reach into it, from the last of them
    // that covers r whole; without one, over `base` (an item drawn first), else over black.
    // The item at `swapAt` is drawn as `swapFor`. composedBase: laid instead of base, holding
    // the item at swapAt (right after the view) over it; swapFor then laid over the view alone.
    void DrawRect(const tagRect& r, const tagList& list, size_t from, const tagItem* base, float scale, float offsetX, float offsetY,
                  const tagExecute& execute, const std::function<void()>& flush, size_t swapAt = static_cast<size_t>(-1),
                  const tagItem* swapFor = nullptr, bool prepared = false, const tagItem* composedBase = nullptr);
    // A rectangle's scissor: drawable pixels, bottom up, rounded outwards.
    std::array<int, 4> Scissor(const tagRect& r, float scale, float offsetX, float offsetY) const;
    // The first see-through picture after viewAt over the whole video mode, sampled into its
    // framebuffer unless it holds it already; the list's size when there is none.
    size_t UpdateSampled(size_t viewAt, int videoWidth, int videoHeight, float scale, float offsetX, float offsetY,
                         const tagExecute& execute, const std::function<void()>& flush);

    tagList before, now;
    tagTarget page;
    tagTarget under;            // the items before the first view, drawn
    tagList underList;          // which they were
    bool underValid = false;
    tagTarget sampled;          // a see-through picture's colours, unblended
    tagList sampledList;        // which picture, drawn how
    bool sampledValid = false;
    // The sampled picture laid over the picture under the view, as the page shows the two
    // round a view: laid there at once, the sampled picture laid only over the view.
    tagTarget composed;
    bool composedValid = false;
    bool UpdateComposed();
    std::vector<tagTarget> layers;
    // A layer's pixels within its bounds (drawable rectangle, bottom up) as the page shows
    // them, and as this frame drew them: the page takes these at Keep.
    // Room for pixels read back, left as it is when it grows (every byte used is read).
    struct tagBytes {
        std::unique_ptr<unsigned char[]> bytes;
        size_t room = 0;
        unsigned char* Fit(size_t size) {
            if (size > room) {
                bytes.reset(new unsigned char[size]);
                room = size;
            }
            return bytes.get();
        }
        const unsigned char* Data() const { return bytes.get(); }
    };
    struct tagShown { bool valid = false; int rect[4] = {0, 0, 0, 0}; tagBytes pixels; };
    std::vector<tagShown> shown, drawn;
    tagBytes readBack;
    tagBytes copyBytes;
    struct tagQueued {
        int slot = 0;
        float scale = 1, offsetX = 0, offsetY = 0;
        bool given = false;
        int rect[4] = {0, 0, 0, 0};
        std::vector<std::array<float, 4>> parts;
    };
    std::vector<tagQueued> queued;
    std::vector<std::array<int, 4>> batch;   // while set, DrawLayer lays its picture over each of them
    // A view's layer laid before the picture under it, which then goes only round it: the
    // layer's draw, which waits for the driver to finish the view, comes first in the page's
    // pass and so waits for nothing else. The window's stencil marks the view's pixels with a
    // stamp that changes with every rectangle so laid (all cleared when it comes round again).
    enum { STENCIL_OFF = 0, STENCIL_MARK, STENCIL_AROUND, STENCIL_ON };
    int layStencil = STENCIL_OFF;
    unsigned int stamp = 0;       // 0: the window's stencil is not known to hold only past stamps
    unsigned int stampRound = 255;
    int windowStencil = -1;       // the window's stencil bits, once read
    bool ViewFirst() const { return onWindow && windowStencil >= 8; }
    void NextStamp();
    // The view's layer (marking its pixels), then base round them, under the scissor given;
    // over (the sampled picture) on them alone, when base already holds it.
    void LayViewFirst(const tagItem& view, const tagItem& base, const int scissor[4], const tagExecute& execute,
                      const tagItem* over = nullptr);
    struct tagOnWindow {
        int slot = -1;
        int rect[4] = {0, 0, 0, 0};
        unsigned int stamp = 0;
        std::function<void(int slot)> late;
    };
    tagOnWindow onWindowView;
    // The redraw's rectangles over the view drawn on the window, and those of them where the
    // sampled picture went over its pixels with the far plane's depth.
    int viewDepthRects = 0, viewDepthLaid = 0;
    bool viewDepthBatch = false, viewDepthReset = false;
    bool layDepthFar = false;   // DrawLayer writes the far plane's depth where it draws
    // Whether the view drawn on the window needs nothing from its layer in rects.
    bool OnWindowHolds(const std::vector<tagRect>& rects, bool fromUnder, size_t viewAt, float scale, float offsetX, float offsetY) const;
    unsigned int contextSerial = 0;
    int width = 0, height = 0;   // of the drawable
    bool valid = false;
    bool onWindow = false;
    int unsupported = 0;
    long long redrawnPixels = 0;
    int redraws = 0;
    bool redrewWhole = true;
    std::vector<std::array<int, 4>> redrawnBoxes;
};
