#define GL_GLEXT_PROTOTYPES 1
#include "engine/backend/sdl/GlPage.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
constexpr int MAX_ALIGNED = 600;   // items on each side still matched one by one in order
constexpr int MAX_RECTS = 12;      // more are drawn as their bounding rectangle

// FNV-1a taken a word of 8 bytes at a time (the tail byte by byte), folded after each step so
// that the word's high bytes reach the low bits: a page's vertices are hashed every frame, and
// the bytewise form took eight times the steps. Equal hashes are still compared in full.
unsigned long long Fnv(unsigned long long h, const void* data, size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        unsigned long long word;
        std::memcpy(&word, p + i, sizeof(word));
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

float Area(const CGlPage::tagRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

CGlPage::tagRect Union(const CGlPage::tagRect& a, const CGlPage::tagRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
}  // namespace

void CGlPage::tagList::Add(tagItem item, const CGlContext::tag2DVertex* v, int count) {
    item.first = static_cast<int>(vertices.size());
    item.count = count;
    if (count > 0) vertices.insert(vertices.end(), v, v + count);
    if (item.kind == ITEM_QUADS || item.kind == ITEM_LINE) {
        float b[4] = {1e30f, 1e30f, -1e30f, -1e30f};
        for (int i = 0; i < count; ++i) {
            b[0] = std::min(b[0], v[i].x);
            b[1] = std::min(b[1], v[i].y);
            b[2] = std::max(b[2], v[i].x);
            b[3] = std::max(b[3], v[i].y);
        }
        // A quad covers the pixels whose centres it holds; a line may step a pixel beyond its
        // ends (it is drawn half a pixel in).
        const float margin = item.kind == ITEM_LINE ? 2.0f : 1.0f;
        item.bounds[0] = b[0] - margin;
        item.bounds[1] = b[1] - margin;
        item.bounds[2] = b[2] + margin;
        item.bounds[3] = b[3] + margin;
    } else if (item.kind == ITEM_FILL) {
        item.bounds[0] = item.bounds[1] = -1e9f;
        item.bounds[2] = item.bounds[3] = 1e9f;
    }
    unsigned long long h = 1469598103934665603ull;
    const int key[6] = {item.kind, item.texture, static_cast<int>(item.serial), item.asFont, item.blend, count};
    h = Fnv(h, key, sizeof(key));
    if (count > 0) h = Fnv(h, v, sizeof(CGlContext::tag2DVertex) * static_cast<size_t>(count));
    item.hash = h;
    items.push_back(item);
}

bool CGlPage::tagList::Same(const tagItem& a, const tagList& other, const tagItem& b) const {
    // A scene view is drawn anew every frame: the same only where its pixels were compared.
    if (a.kind == ITEM_LAYER || b.kind == ITEM_LAYER) return a.kind == b.kind && a.layer == b.layer && a.serial && b.serial;
    if (a.hash != b.hash || a.kind != b.kind || a.texture != b.texture || a.serial != b.serial || a.asFont != b.asFont ||
        a.blend != b.blend || a.count != b.count)
        return false;
    return a.count == 0 ||
           std::memcmp(&vertices[a.first], &other.vertices[b.first], sizeof(CGlContext::tag2DVertex) * static_cast<size_t>(a.count)) == 0;
}

std::vector<CGlPage::tagRect> CGlPage::Damage(const tagList& before, const tagList& now, int width, int height) {
    const std::vector<tagItem>& a = before.items;
    const std::vector<tagItem>& b = now.items;
    std::vector<tagRect> rects;
    auto add = [&](const tagItem& item) {
        tagRect r{std::floor(std::max(item.bounds[0], 0.0f)), std::floor(std::max(item.bounds[1], 0.0f)),
                  std::ceil(std::min(item.bounds[2], static_cast<float>(width))), std::ceil(std::min(item.bounds[3], static_cast<float>(height)))};
        if (r.x1 > r.x0 && r.y1 > r.y0) rects.push_back(r);
    };
    for (const tagRect& c : now.changed) {
        const tagRect r{std::max(c.x0, 0.0f), std::max(c.y0, 0.0f), std::min(c.x1, static_cast<float>(width)), std::min(c.y1, static_cast<float>(height))};
        if (r.x1 > r.x0 && r.y1 > r.y0) rects.push_back(r);
    }
    size_t head = 0;
    while (head < a.size() && head < b.size() && before.Same(a[head], now, b[head])) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && before.Same(a[a.size() - 1 - tail], now, b[b.size() - 1 - tail])) ++tail;
    const size_t n = a.size() - head - tail, m = b.size() - head - tail;
    if (n == m) {
        // Items side by side, as when only some of them moved or changed colour.
        for (size_t i = 0; i < n; ++i)
            if (!before.Same(a[head + i], now, b[head + i])) {
                add(a[head + i]);
                add(b[head + i]);
            }
    } else if (n <= MAX_ALIGNED && m <= MAX_ALIGNED) {
        // Items came or went: the longest run of equal items kept in order stays.
        std::vector<unsigned short> table((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> unsigned short& { return table[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = before.Same(a[head + i], now, b[head + j]) ? static_cast<unsigned short>(at(i + 1, j + 1) + 1)
                                                                     : std::max(at(i + 1, j), at(i, j + 1));
        size_t i = 0, j = 0;
        while (i < n && j < m) {
            if (before.Same(a[head + i], now, b[head + j]) && at(i, j) == at(i + 1, j + 1) + 1) { ++i; ++j; }
            else if (at(i + 1, j) >= at(i, j + 1)) add(a[head + i++]);
            else add(b[head + j++]);
        }
        while (i < n) add(a[head + i++]);
        while (j < m) add(b[head + j++]);
    } else {
        for (size_t i = 0; i < n; ++i) add(a[head + i]);
        for (size_t j = 0; j < m; ++j) add(b[head + j]);
    }
    // Rectangles that overlap, or nearly, are drawn as one.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const tagRect u = Union(rects[i], rects[j]);
                if (Area(u) <= Area(rects[i]) + Area(rects[j]) + 1024.0f) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<long>(j));
                    merged = true;
                    break;
                }
            }
    }
    if (rects.size() > static_cast<size_t>(MAX_RECTS)) {
        tagRect all = rects[0];
        for (const tagRect& r : rects) all = Union(all, r);
        rects.assign(1, all);
    }
    // Overlaps cut away, so that no pixel is drawn twice: what each rectangle adds beyond the
    // ones before it, in up to four pieces.
    std::vector<tagRect> apart;
    for (const tagRect& r : rects) {
        std::vector<tagRect> pieces(1, r);
        for (const tagRect& o : apart) {
            std::vector<tagRect> next;
            for (const tagRect& p : pieces) {
                if (o.x1 <= p.x0 || o.x0 >= p.x1 || o.y1 <= p.y0 || o.y0 >= p.y1) {
                    next.push_back(p);
                    continue;
                }
                if (o.y0 > p.y0) next.push_back({p.x0, p.y0, p.x1, o.y0});
                if (o.y1 < p.y1) next.push_back({p.x0, o.y1, p.x1, p.y1});
                const float y0 = std::max(p.y0, o.y0), y1 = std::min(p.y1, o.y1);
                if (o.x0 > p.x0) next.push_back({p.x0, y0, o.x0, y1});
                if (o.x1 < p.x1) next.push_back({o.x1, y0, p.x1, y1});
            }
            pieces.swap(next);
        }
        apart.insert(apart.end(), pieces.begin(), pieces.end());
    }
    return apart;
}

// A picture of the drawable's size, texel for pixel, left bound.
unsigned int CGlPage::MakeTexture() const {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In the window's own order of bytes, so the copy to it is a plain copy.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

bool CGlPage::MakeTarget(tagTarget& t, bool withDepth) {
    glGenFramebuffers(1, &t.fbo);
    t.colour = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.fresh = true;
    if (!complete) FreeTarget(t);
    return complete;
}

void CGlPage::FreeTarget(tagTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.colour) glDeleteTextures(1, &t.colour);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.copy) glDeleteTextures(1, &t.copy);
    t = tagTarget{};
}

void CGlPage::CopyOut(tagTarget& t, const std::vector<std::array<int, 4>>& boxes) {
    if (!t.fbo || width <= 0 || height <= 0) return;
    // Errors left by earlier drawing are not the copy's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
    std::vector<std::array<int, 4>> all;
    const bool anew = !t.copy;
    if (anew) {
        t.copy = MakeTexture();
        all.push_back({0, 0, width, height});
    } else {
        glBindTexture(GL_TEXTURE_2D, t.copy);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (const std::array<int, 4>& b : anew ? all : boxes) {
        const int x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
        const int x1 = std::min(b[0] + b[2], width), y1 = std::min(b[1] + b[3], height);
        if (x1 <= x0 || y1 <= y0) continue;
        unsigned char* bytes = copyBytes.Fit(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4);
        glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_BGRA, GL_UNSIGNED_BYTE, bytes);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_BGRA, GL_UNSIGNED_BYTE, bytes);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t.copy);
        t.copy = 0;
    }
}

void CGlPage::Release() {
    FreeTarget(page);
    FreeTarget(under);
    underValid = false;
    FreeTarget(sampled);
    sampledValid = false;
    FreeTarget(composed);
    composedValid = false;
    for (tagTarget& t : layers) FreeTarget(t);
    layers.clear();
    shown.clear();
    drawn.clear();
    valid = false;
    onWindowView = tagOnWindow{};
}

void CGlPage::Forget() {
    page = tagTarget{};
    under = tagTarget{};
    underValid = false;
    sampled = tagTarget{};
    sampledValid = false;
    composed = tagTarget{};
    composedValid = false;
    layers.clear();
    shown.clear();
    drawn.clear();
    valid = false;
    contextSerial = 0;
    stamp = 0;
    windowStencil = -1;
    onWindowView = tagOnWindow{};
}

bool CGlPage::Prepare(unsigned int serial, int w, int h, bool window) {
    if (unsupported || w <= 0 || h <= 0) return false;
    if (serial != contextSerial) Forget();
    if (w != width || h != height) Release();
    if (window != onWindow) valid = false;
    onWindow = window;
    contextSerial = serial;
    width = w;
    height = h;
    if (!onWindow && !page.fbo && !MakeTarget(page, false)) {
        unsupported = 1;
        return false;
    }
    return true;
}

void CGlPage::BindPage() { glBindFramebuffer(GL_FRAMEBUFFER, onWindow ? 0 : page.fbo); }

void CGlPage::NextStamp() {
    if (stamp != 0 && stamp < stampRound) {
        ++stamp;
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(~0u);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    stamp = 1;
}

unsigned int CGlPage::TakeStamp() {
    NextStamp();
    return stamp;
}

CGlPage::tagRect CGlPage::VideoRect(const int rect[4], float scale, float offsetX, float offsetY) const {
    const float top = static_cast<float>(height - rect[1] - rect[3]);
    return {(static_cast<float>(rect[0]) - offsetX) / scale, (top - offsetY) / scale,
            (static_cast<float>(rect[0] + rect[2]) - offsetX) / scale, (top + static_cast<float>(rect[3]) - offsetY) / scale};
}

void CGlPage::DrawnOnWindow(int slot, const int rect[4], unsigned int withStamp, std::function<void(int slot)> late, float offsetX,
                            float offsetY) {
    onWindowView.slot = slot;
    std::copy(rect, rect + 4, onWindowView.rect);
    onWindowView.stamp = withStamp;
    onWindowView.late = std::move(late);
    // Its layer missed these moves. They count as lying all over the rectangle drawn, so
    // that the picture under the view goes round all of it.
    if (slot >= 0 && static_cast<size_t>(slot) < layers.size()) layers[static_cast<size_t>(slot)].fresh = true;
    std::vector<std::array<float, 4>> parts;
    if (rect[2] > 0 && rect[3] > 0) {
        const tagRect r = VideoRect(rect, 1.0f, offsetX, offsetY);
        parts.push_back({r.x0, r.y0, r.x1, r.y1});
    }
    QueueChange(slot, rect, parts, 1.0f, offsetX, offsetY);
}

void CGlPage::LateView() {
    if (onWindowView.slot < 0) return;
    const tagOnWindow view = std::move(onWindowView);
    onWindowView = tagOnWindow{};
    if (view.late) view.late(view.slot);
}

bool CGlPage::OnWindowHolds(const std::vector<tagRect>& rects, bool fromUnder, size_t viewAt, float scale, float offsetX, float offsetY) const {
    if (rects.empty()) return true;
    // Laid round by the picture under the view, the view first.
    if (!fromUnder || !ViewFirst() || viewAt >= now.items.size() || now.items[viewAt].layer != onWindowView.slot) return false;
    if (scale != 1.0f || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY)) return false;
    const int* d = onWindowView.rect;
    const tagRect drawnAt = VideoRect(d, 1.0f, offsetX, offsetY);
    // What the rectangles redraw of the view lies where it was drawn on the window.
    for (const tagItem& item : now.items) {
        if (item.kind != ITEM_LAYER || item.layer != onWindowView.slot) continue;
        for (const tagRect& r : rects) {
            const float ix0 = std::max(r.x0, item.bounds[0]), ix1 = std::min(r.x1, item.bounds[2]);
            const float iy0 = std::max(r.y0, item.bounds[1]), iy1 = std::min(r.y1, item.bounds[3]);
            if (ix1 <= ix0 || iy1 <= iy0) continue;
            if (d[2] <= 0 || d[3] <= 0 || ix0 < drawnAt.x0 || ix1 > drawnAt.x1 || iy0 < drawnAt.y0 || iy1 > drawnAt.y1) return false;
        }
    }
    return true;
}

void CGlPage::LayViewFirst(const tagItem& view, const tagItem& base, const int scissor[4], const tagExecute& execute, const tagItem* over) {
    const bool drawnOnWindow = onWindowView.slot >= 0 && view.layer == onWindowView.slot;
    if (drawnOnWindow) {
        // Drawn on the window already, its pixels marked.
        stamp = onWindowView.stamp;
    } else {
        NextStamp();
        layStencil = STENCIL_MARK;
        execute(view, scissor);
    }
    layStencil = STENCIL_AROUND;
    execute(base, scissor);
    if (over) {
        layStencil = STENCIL_ON;
        // Over the view's pixels alone, which are all it wrote depth to: the next view drawn
        // here needs no depth cleared.
        layDepthFar = drawnOnWindow;
        execute(*over, scissor);
        layDepthFar = false;
        if (drawnOnWindow) {
            if (batch.empty()) ++viewDepthLaid;
            else viewDepthBatch = true;
        }
    }
    layStencil = STENCIL_OFF;
}

void CGlPage::CopyToWindow() {
    if (onWindow) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, page.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CGlPage::Keep() {
    std::swap(before, now);
    now.Clear();
    valid = true;
    // The views' pixels of this frame are on the page now; a frame begun again before it
    // was shown compares with the last one shown.
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i].valid) {
            std::swap(shown[i], drawn[i]);
            drawn[i].valid = false;
        }
}

bool CGlPage::LayerKept(int slot, int rect[4]) const {
    if (slot < 0 || static_cast<size_t>(slot) >= layers.size()) return false;
    const tagTarget& t = layers[static_cast<size_t>(slot)];
    if (!t.fbo || t.fresh) return false;
    std::copy(t.rect, t.rect + 4, rect);
    return true;
}

void CGlPage::ClearLayer(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= layers.size()) return;
    const tagTarget& t = layers[static_cast<size_t>(slot)];
    if (!t.fbo || t.rect[2] <= 0 || t.rect[3] <= 0) return;
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    glEnable(GL_SCISSOR_TEST);
    glScissor(t.rect[0], t.rect[1], t.rect[2], t.rect[3]);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

bool CGlPage::MakeLayer(int slot) {
    if (slot < 0 || (!onWindow && !page.fbo)) return false;
    if (layers.size() <= static_cast<size_t>(slot)) layers.resize(static_cast<size_t>(slot) + 1);
    tagTarget& t = layers[static_cast<size_t>(slot)];
    return t.fbo || MakeTarget(t, true);
}

bool CGlPage::BeginLayer(int slot, bool clearLast) {
    if (!MakeLayer(slot)) return false;
    tagTarget& t = layers[static_cast<size_t>(slot)];
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    // See-through where this view draws nothing: outside what it drew last time it still is.
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    if (t.fresh) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        t.fresh = false;
    } else if (clearLast && t.rect[2] > 0 && t.rect[3] > 0) {
        // The depth and stencil too: the view wrote them only there, and the renderer leaves
        // them to the layer rather than clear its whole viewport.
        glEnable(GL_SCISSOR_TEST);
        glScissor(t.rect[0], t.rect[1], t.rect[2], t.rect[3]);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

void CGlPage::EndLayer() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void CGlPage::SetLayerBounds(int slot, const int rect[4]) {
    if (slot < 0 || static_cast<size_t>(slot) >= layers.size()) return;
    std::copy(rect, rect + 4, layers[static_cast<size_t>(slot)].rect);
}

void CGlPage::DiscardLayer(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < layers.size()) layers[static_cast<size_t>(slot)].fresh = true;
    if (slot >= 0 && static_cast<size_t>(slot) < shown.size()) shown[static_cast<size_t>(slot)].valid = drawn[static_cast<size_t>(slot)].valid = false;
}

bool CGlPage::CompareLayer(int slot, float scale, float offsetX, float offsetY) {
    if (slot < 0 || static_cast<size_t>(slot) >= layers.size() || !layers[static_cast<size_t>(slot)].fbo) return false;
    const size_t at = static_cast<size_t>(slot);
    if (shown.size() <= at) {
        shown.resize(at + 1);
        drawn.resize(at + 1);
    }
    const int* r = layers[at].rect;
    const tagShown& old = shown[at];
    tagShown& next = drawn[at];
    // What both frames drew lies in the union of their bounds; outside its bounds a layer is
    // see-through.
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    auto grow = [&](const int* b) {
        if (b[2] <= 0 || b[3] <= 0) return;
        x0 = std::min(x0, std::max(b[0], 0));
        y0 = std::min(y0, std::max(b[1], 0));
        x1 = std::max(x1, std::min(b[0] + b[2], width));
        y1 = std::max(y1, std::min(b[1] + b[3], height));
    };
    grow(r);
    if (old.valid) grow(old.rect);
    const int w = std::max(x1 - x0, 0), h = std::max(y1 - y0, 0);
    unsigned char* got = readBack.Fit(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (w > 0 && h > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, layers[at].fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(x0, y0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, got);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    // Kept for the next frame: this frame's pixels within its bounds.
    const int nx0 = std::max(r[0], 0), ny0 = std::max(r[1], 0);
    const int nw = r[2] > 0 && r[3] > 0 ? std::max(std::min(r[0] + r[2], width) - nx0, 0) : 0;
    const int nh = r[2] > 0 && r[3] > 0 ? std::max(std::min(r[1] + r[3], height) - ny0, 0) : 0;
    next.valid = true;
    next.rect[0] = nx0;
    next.rect[1] = ny0;
    next.rect[2] = nw;
    next.rect[3] = nh;
    if (nx0 == x0 && ny0 == y0 && nw == w && nh == h) {
        // The bounds hold the last ones: what was read is kept as it is.
        std::swap(next.pixels, readBack);
    } else {
        unsigned char* keep = next.pixels.Fit(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
        for (int y = 0; y < nh; ++y)
            std::memcpy(keep + static_cast<size_t>(y) * static_cast<size_t>(nw) * 4,
                        got + (static_cast<size_t>(y + ny0 - y0) * static_cast<size_t>(w) + static_cast<size_t>(nx0 - x0)) * 4,
                        static_cast<size_t>(nw) * 4);
    }
    if (!old.valid) return false;
    // Tiles where a pixel differs, as rows of runs.
    constexpr int TILE = 16;
    static const unsigned char zeros[TILE * 4] = {};
    const int ox0 = old.rect[0], oy0 = old.rect[1], ox1 = old.rect[0] + old.rect[2], oy1 = old.rect[1] + old.rect[3];
    auto differs = [&](int tx0, int tx1, int y) {
        const unsigned char* now = got + (static_cast<size_t>(y - y0) * static_cast<size_t>(w) + static_cast<size_t>(tx0 - x0)) * 4;
        for (int x = tx0; x < tx1;) {
            // Within the old bounds against the old pixels, else against see-through.
            const bool inside = y >= oy0 && y < oy1 && x >= ox0 && x < ox1;
            const int end = inside ? std::min(tx1, ox1) : (y >= oy0 && y < oy1 && x < ox0 ? std::min(tx1, ox0) : tx1);
            const size_t bytes = static_cast<size_t>(end - x) * 4;
            const unsigned char* then = inside ? old.pixels.Data() + (static_cast<size_t>(y - oy0) * static_cast<size_t>(old.rect[2]) + static_cast<size_t>(x - ox0)) * 4 : zeros;
            if (std::memcmp(now, then, bytes) != 0) return true;
            now += bytes;
            x = end;
        }
        return false;
    };
    for (int ty = y0; ty < y1; ty += TILE) {
        const int ty1 = std::min(ty + TILE, y1);
        int runStart = -1;
        // One step past the last tile closes a run that reaches the right edge.
        for (int tx = x0; tx < x1 + TILE; tx += TILE) {
            bool changed = false;
            if (tx < x1)
                for (int y = ty; y < ty1 && !changed; ++y) changed = differs(tx, std::min(tx + TILE, x1), y);
            if (changed && runStart < 0) runStart = tx;
            if (!changed && runStart >= 0) {
                // Drawable pixels, bottom up, to video-mode pixels, rounded outwards.
                const int rx1 = std::min(tx, x1);
                tagRect v{std::floor((static_cast<float>(runStart) - offsetX) / scale), std::floor((static_cast<float>(height - ty1) - offsetY) / scale),
                          std::ceil((static_cast<float>(rx1) - offsetX) / scale), std::ceil((static_cast<float>(height - ty) - offsetY) / scale)};
                now.changed.push_back(v);
                runStart = -1;
            }
        }
    }
    return true;
}

void CGlPage::QueueCompare(int slot, float scale, float offsetX, float offsetY) {
    tagQueued q;
    q.slot = slot;
    q.scale = scale;
    q.offsetX = offsetX;
    q.offsetY = offsetY;
    queued.push_back(std::move(q));
}

void CGlPage::QueueChange(int slot, const int rect[4], const std::vector<std::array<float, 4>>& parts, float scale, float offsetX, float offsetY) {
    tagQueued q;
    q.slot = slot;
    q.scale = scale;
    q.offsetX = offsetX;
    q.offsetY = offsetY;
    q.given = true;
    std::copy(rect, rect + 4, q.rect);
    q.parts = parts;
    queued.push_back(q);
}

std::vector<int> CGlPage::Restart() {
    std::vector<int> dropped;
    for (const tagQueued& q : queued)
        if (q.given) dropped.push_back(q.slot);
    queued.clear();
    return dropped;
}

void CGlPage::Settle() {
    for (const tagQueued& q : queued) {
        if (q.given) {
            // What the page shows of the view is no longer known pixel by pixel.
            const size_t at = static_cast<size_t>(q.slot);
            if (at < shown.size()) shown[at].valid = drawn[at].valid = false;
            // Within the rectangle drawn, where the pieces that moved were and are.
            if (q.rect[2] > 0 && q.rect[3] > 0)
                for (const std::array<float, 4>& p : q.parts) now.changed.push_back({std::floor(p[0]), std::floor(p[1]), std::ceil(p[2]), std::ceil(p[3])});
            for (tagItem& item : now.items)
                if (item.kind == ITEM_LAYER && item.layer == q.slot) item.serial = 1;
            continue;
        }
        const unsigned int serial = CompareLayer(q.slot, q.scale, q.offsetX, q.offsetY) ? 1 : 0;
        for (tagItem& item : now.items)
            if (item.kind == ITEM_LAYER && item.layer == q.slot) item.serial = serial;
    }
    queued.clear();
}

void CGlPage::DrawLayer(int slot) {
    const bool whole = slot == LAYER_UNDER || slot == LAYER_SAMPLED || slot == LAYER_COMPOSED;
    if (!whole && (slot < 0 || static_cast<size_t>(slot) >= layers.size() || !layers[static_cast<size_t>(slot)].colour)) return;
    if (slot == LAYER_SAMPLED && (!sampledValid || sampledList.items.empty())) return;
    if (slot == LAYER_COMPOSED && !composedValid) return;
    const tagTarget& t = slot == LAYER_UNDER      ? under
                         : slot == LAYER_SAMPLED  ? sampled
                         : slot == LAYER_COMPOSED ? composed
                                                  : layers[static_cast<size_t>(slot)];
    if (!t.colour) return;
    const int all[4] = {0, 0, width, height};
    const int* rect = whole ? all : t.rect;
    if (rect[2] <= 0 || rect[3] <= 0) return;
    // Its part in each rectangle of the batch, or all of it (under the scissor set).
    std::vector<std::array<int, 4>> pieces;
    if (batch.empty()) {
        pieces.push_back({rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]});
    } else {
        for (const std::array<int, 4>& b : batch) {
            const int x0 = std::max(b[0], rect[0]), y0 = std::max(b[1], rect[1]);
            const int x1 = std::min(b[0] + b[2], rect[0] + rect[2]), y1 = std::min(b[1] + b[3], rect[1] + rect[3]);
            if (x1 > x0 && y1 > y0) pieces.push_back({x0, y0, x1, y1});
        }
        if (pieces.empty()) return;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.copy ? t.copy : t.colour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (slot == LAYER_SAMPLED) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, sampledList.items[0].blend == 2 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // What the view drew has alpha; the rest of the layer has none.
    if (!whole) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
    }
    if (layStencil != STENCIL_OFF) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(layStencil == STENCIL_MARK ? GL_ALWAYS : (layStencil == STENCIL_AROUND ? GL_NOTEQUAL : GL_EQUAL), static_cast<GLint>(stamp), 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, layStencil == STENCIL_MARK ? GL_REPLACE : GL_KEEP);
        glStencilMask(layStencil == STENCIL_MARK ? 0xFF : 0);
    }
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // At z -1 the projection puts the quad on the far plane: depth 1, as a clear leaves it.
    const bool depthFar = layDepthFar && layStencil == STENCIL_ON;
    const float z = depthFar ? -1.0f : 0.0f;
    if (depthFar) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
    }
    glBegin(GL_QUADS);
    for (const std::array<int, 4>& p : pieces) {
        const float x0 = static_cast<float>(p[0]), y0 = static_cast<float>(p[1]);
        const float x1 = static_cast<float>(p[2]), y1 = static_cast<float>(p[3]);
        glTexCoord2f(x0 / w, y0 / h); glVertex3f(x0, y0, z);
        glTexCoord2f(x1 / w, y0 / h); glVertex3f(x1, y0, z);
        glTexCoord2f(x1 / w, y1 / h); glVertex3f(x1, y1, z);
        glTexCoord2f(x0 / w, y1 / h); glVertex3f(x0, y1, z);
    }
    glEnd();
    if (depthFar) {
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    if (layStencil != STENCIL_OFF) {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(~0u);
    }
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// A fill, or an opaque picture drawn without blending whose quad holds the centre of every
// pixel of the rectangle (texel for pixel: the video mode unscaled).
bool CGlPage::Covers(const tagList& list, const tagItem& item, const tagRect& r, float scale, float offsetX, float offsetY) {
    if (item.kind == ITEM_FILL) return true;
    if (item.kind != ITEM_QUADS || item.blend != 0 || item.count != 4 || scale != 1.0f || offsetX != std::floor(offsetX) ||
        offsetY != std::floor(offsetY))
        return false;
    const CGlContext::tag2DVertex* v = &list.vertices[static_cast<size_t>(item.first)];
    if (v[0].x != v[3].x || v[1].x != v[2].x || v[0].y != v[1].y || v[2].y != v[3].y) return false;
    const float x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
    const float y0 = std::min(v[0].y, v[2].y), y1 = std::max(v[0].y, v[2].y);
    return x0 < r.x0 + 0.5f && x1 > r.x1 - 0.5f && y0 < r.y0 + 0.5f && y1 > r.y1 - 0.5f;
}

std::array<int, 4> CGlPage::Scissor(const tagRect& r, float scale, float offsetX, float offsetY) const {
    // Drawable pixels, GL's rows bottom up, rounded outwards.
    const int x0 = static_cast<int>(std::floor(offsetX + r.x0 * scale)), x1 = static_cast<int>(std::ceil(offsetX + r.x1 * scale));
    const int top = static_cast<int>(std::floor(offsetY + r.y0 * scale)), bottom = static_cast<int>(std::ceil(offsetY + r.y1 * scale));
    return {x0, height - bottom, x1 - x0, bottom - top};
}

void CGlPage::DrawRect(const tagRect& r, const tagList& list, size_t from, const tagItem* base, float scale, float offsetX,
                       float offsetY, const tagExecute& execute, const std::function<void()>& flush, size_t swapAt,
                       const tagItem* swapFor, bool prepared, const tagItem* composedBase) {
    const std::array<int, 4> box = Scissor(r, scale, offsetX, offsetY);
    const int* scissor = box.data();
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    // What lies under the last item that covers the rectangle whole is not seen: drawing
    // starts there (a picture over the whole screen, say), without the clear.
    size_t start = from;
    size_t skip = static_cast<size_t>(-1);
    bool covered = false;
    for (size_t i = from; i < list.items.size(); ++i)
        if (Covers(list, list.items[i], r, scale, offsetX, offsetY)) {
            start = i;
            covered = true;
        }
    if (!covered && prepared) {
        // Drawn already, for all the rectangles at once.
    } else if (!covered && base) {
        // The view first where it reaches into the rectangle, the picture under it round it.
        size_t view = list.items.size();
        if (ViewFirst() && from < list.items.size() && list.items[from].kind == ITEM_LAYER) {
            for (size_t i = from; i < list.items.size() && list.items[i].kind == ITEM_LAYER && list.items[i].layer == list.items[from].layer; ++i) {
                const tagItem& item = list.items[i];
                if (item.bounds[2] > r.x0 && item.bounds[0] < r.x1 && item.bounds[3] > r.y0 && item.bounds[1] < r.y1) view = i;
                start = i + 1;
            }
            if (view == list.items.size()) start = from;
        }
        // The sampled picture (at swapAt) already laid round the view in composedBase.
        const tagItem& under = composedBase ? *composedBase : *base;
        if (view != list.items.size())
            LayViewFirst(view == swapAt && swapFor ? *swapFor : list.items[view], under, scissor, execute, composedBase ? swapFor : nullptr);
        else execute(under, scissor);
        if (composedBase) skip = swapAt;
    } else if (!covered) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int lastLayer = -1;
    for (size_t i = start; i < list.items.size(); ++i) {
        const tagItem& item = list.items[i];
        if (i == skip) continue;
        if (item.kind != ITEM_FILL && (item.bounds[2] <= r.x0 || item.bounds[0] >= r.x1 || item.bounds[3] <= r.y0 || item.bounds[1] >= r.y1))
            continue;
        // A view's pieces follow each other: its layer is laid over the rectangle once.
        if (item.kind == ITEM_LAYER && item.layer == lastLayer) continue;
        lastLayer = item.kind == ITEM_LAYER ? item.layer : -1;
        execute(i == swapAt && swapFor ? *swapFor : item, scissor);
    }
    flush();
}

size_t CGlPage::UpdateSampled(size_t viewAt, int videoWidth, int videoHeight, float scale, float offsetX, float offsetY,
                              const tagExecute& execute, const std::function<void()>& flush) {
    const tagRect screen{0, 0, static_cast<float>(videoWidth), static_cast<float>(videoHeight)};
    size_t at = now.items.size();
    for (size_t i = viewAt + 1; i < now.items.size() && at == now.items.size(); ++i) {
        const tagItem& item = now.items[i];
        if (item.kind != ITEM_QUADS || item.texture < 0 || item.asFont || item.blend == 0 || item.count != 4) continue;
        // Opaque at full strength it would cover the screen: drawn as it is.
        tagItem opaque = item;
        opaque.blend = 0;
        if (Covers(now, opaque, screen, scale, offsetX, offsetY)) at = i;
    }
    if (at == now.items.size()) return at;
    const tagItem& item = now.items[at];
    if (sampledValid && sampledList.items.size() == 1 && sampledList.Same(sampledList.items[0], now, item)) return at;
    if (!sampled.fbo && !MakeTarget(sampled, false)) return now.items.size();
    // Its colours as blending would take them: drawn over nothing without blending.
    sampledList.Clear();
    tagItem unblended = item;
    unblended.blend = 0;
    sampledList.Add(unblended, &now.vertices[static_cast<size_t>(item.first)], 4);
    sampledList.items[0].blend = item.blend;
    sampledList.items[0].hash = item.hash;
    glBindFramebuffer(GL_FRAMEBUFFER, sampled.fbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const int all[4] = {0, 0, width, height};
    execute(unblended, all);
    flush();
    glDisable(GL_SCISSOR_TEST);
    CopyOut(sampled, {{0, 0, width, height}});
    sampled.fresh = false;
    sampledValid = true;
    composedValid = false;
    BindPage();
    return at;
}

bool CGlPage::UpdateComposed() {
    if (composedValid) return true;
    if (!underValid || !sampledValid || (!composed.fbo && !MakeTarget(composed, false))) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, composed.fbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLayer(LAYER_UNDER);
    DrawLayer(LAYER_SAMPLED);
    CopyOut(composed, {{0, 0, width, height}});
    composed.fresh = false;
    composedValid = true;
    BindPage();
    return true;
}

bool CGlPage::UpdateUnder(size_t viewAt, int videoWidth, int videoHeight, float scale, float offsetX, float offsetY,
                          const tagExecute& execute, const std::function<void()>& flush) {
    if (viewAt == 0 || (!under.fbo && !MakeTarget(under, false))) return false;
    // The items before the view, as a list of their own.
    tagList prefix;
    prefix.items.assign(now.items.begin(), now.items.begin() + static_cast<long>(viewAt));
    size_t vertices = 0;
    for (const tagItem& item : prefix.items) vertices = std::max(vertices, static_cast<size_t>(item.first + item.count));
    prefix.vertices.assign(now.vertices.begin(), now.vertices.begin() + static_cast<long>(vertices));
    std::vector<tagRect> rects;
    const bool anew = under.fresh || !underValid;
    if (!anew) rects = Damage(underList, prefix, videoWidth, videoHeight);
    // Unchanged, it is left unbound: a switch of framebuffer costs the software renderer.
    if (!anew && rects.empty()) {
        underList = std::move(prefix);
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, under.fbo);
    if (anew) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        under.fresh = false;
        rects.push_back({0, 0, static_cast<float>(videoWidth), static_cast<float>(videoHeight)});
    }
    for (const tagRect& r : rects) DrawRect(r, prefix, 0, nullptr, scale, offsetX, offsetY, execute, flush);
    flush();
    glDisable(GL_SCISSOR_TEST);
    // Drawn anew, the borders round a scaled video mode were cleared too.
    std::vector<std::array<int, 4>> boxes;
    if (anew) boxes.push_back({0, 0, width, height});
    else
        for (const tagRect& r : rects) boxes.push_back(Scissor(r, scale, offsetX, offsetY));
    CopyOut(under, boxes);
    underList = std::move(prefix);
    underValid = true;
    composedValid = false;
    BindPage();
    return true;
}

void CGlPage::Redraw(int videoWidth, int videoHeight, float scale, float offsetX, float offsetY, const tagExecute& execute,
                     const std::function<void()>& flush) {
    Settle();
    std::vector<tagRect> rects;
    size_t viewAt = now.items.size();
    for (size_t i = 0; i < now.items.size() && viewAt == now.items.size(); ++i)
        if (now.items[i].kind == ITEM_LAYER) viewAt = i;
    // Round a view the page is drawn from the kept picture of what lies under it.
    bool fromUnder = false;
    if (!valid) {
        // Everything anew, the borders round a scaled video mode too.
        LateView();
        BindPage();
        rects.push_back({0, 0, static_cast<float>(videoWidth), static_cast<float>(videoHeight)});
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        underValid = sampledValid = composedValid = false;
        // Frames drawn straight to the window may have left anything in its stencil.
        stamp = 0;
        if (onWindow && windowStencil < 0) {
            GLint bits = 0;
            glGetIntegerv(GL_STENCIL_BITS, &bits);
            windowStencil = bits;
        }
    } else {
        rects = Damage(before, now, videoWidth, videoHeight);
        fromUnder = !rects.empty() && viewAt < now.items.size() && UpdateUnder(viewAt, videoWidth, videoHeight, scale, offsetX, offsetY, execute, flush);
        if (onWindowView.slot >= 0 && !OnWindowHolds(rects, fromUnder, viewAt, scale, offsetX, offsetY)) LateView();
        BindPage();
    }
    viewDepthRects = viewDepthLaid = 0;
    viewDepthBatch = viewDepthReset = false;
    const bool viewOnWindow = onWindowView.slot >= 0;
    if (viewOnWindow) {
        const tagRect at = VideoRect(onWindowView.rect, 1.0f, offsetX, offsetY);
        for (const tagRect& r : rects)
            if (std::min(r.x1, at.x1) > std::max(r.x0, at.x0) && std::min(r.y1, at.y1) > std::max(r.y0, at.y0)) ++viewDepthRects;
    }
    tagItem base;
    base.kind = ITEM_LAYER;
    base.layer = LAYER_UNDER;
    const size_t sampledAt = fromUnder ? UpdateSampled(viewAt, videoWidth, videoHeight, scale, offsetX, offsetY, execute, flush) : now.items.size();
    tagItem laid;
    laid.kind = ITEM_LAYER;
    laid.layer = LAYER_SAMPLED;
    // The sampled picture right after the view: the two pictures round the view are laid as
    // one, and the sampled picture over the view alone.
    size_t viewEnd = viewAt;
    while (viewEnd < now.items.size() && now.items[viewEnd].kind == ITEM_LAYER && now.items[viewEnd].layer == now.items[viewAt].layer) ++viewEnd;
    const bool compose = fromUnder && ViewFirst() && sampledAt == viewEnd && sampledAt < now.items.size() && UpdateComposed();
    tagItem composedBase;
    composedBase.kind = ITEM_LAYER;
    composedBase.layer = LAYER_COMPOSED;
    redrawnPixels = 0;
    for (const tagRect& r : rects) redrawnPixels += static_cast<long long>(Area(r));
    redrewWhole = !valid;
    redrawnBoxes.clear();
    if (valid)
        for (const tagRect& r : rects) redrawnBoxes.push_back(Scissor(r, scale, offsetX, offsetY));
    // The view's pieces, and right after them the sampled picture: the picture under the view,
    // the view and the sampled picture are laid over all the rectangles (they lie apart) in a
    // draw each, and the rest of the items drawn into each rectangle after them. Every draw
    // costs the software renderer far more than the pixels of a small rectangle.
    size_t after = fromUnder && (sampledAt == now.items.size() || sampledAt == viewEnd) ? viewEnd : viewAt;
    batch.clear();
    if (after != viewAt && rects.size() > 1) {
        for (const tagRect& r : rects) batch.push_back(Scissor(r, scale, offsetX, offsetY));
        // Rounded outwards in a scaled video mode, two of them may share pixels, which the
        // sampled picture would be blended over twice.
        for (size_t i = 0; i < batch.size() && after != viewAt; ++i)
            for (size_t j = i + 1; j < batch.size(); ++j)
                if (batch[i][0] < batch[j][0] + batch[j][2] && batch[j][0] < batch[i][0] + batch[i][2] &&
                    batch[i][1] < batch[j][1] + batch[j][3] && batch[j][1] < batch[i][1] + batch[i][3]) {
                    after = viewAt;
                    break;
                }
        if (after == viewAt) batch.clear();
    }
    if (!batch.empty()) {
        const int all[4] = {0, 0, width, height};
        flush();
        if (compose) {
            LayViewFirst(now.items[viewAt], composedBase, all, execute, &laid);
        } else if (ViewFirst()) {
            LayViewFirst(now.items[viewAt], base, all, execute);
        } else {
            execute(base, all);
            execute(now.items[viewAt], all);
        }
        if (sampledAt == after && !compose) execute(laid, all);
        flush();
        batch.clear();
        const size_t from = sampledAt == after ? after + 1 : after;
        for (const tagRect& r : rects) DrawRect(r, now, from, nullptr, scale, offsetX, offsetY, execute, flush, static_cast<size_t>(-1), nullptr, true);
    } else {
        for (const tagRect& r : rects) {
            if (fromUnder) DrawRect(r, now, viewAt, &base, scale, offsetX, offsetY, execute, flush, sampledAt, &laid, false, compose ? &composedBase : nullptr);
            else DrawRect(r, now, 0, nullptr, scale, offsetX, offsetY, execute, flush);
        }
    }
    ++redraws;
    // Every rectangle over the view's pixels laid the sampled picture over them.
    viewDepthReset = viewOnWindow && (viewDepthBatch || (viewDepthRects > 0 && viewDepthLaid == viewDepthRects));
    onWindowView = tagOnWindow{};
    glDisable(GL_SCISSOR_TEST);
    CopyToWindow();
}
