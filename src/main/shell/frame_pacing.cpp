#include "main/shell/frame_pacing.h"

#include <imgui.h>

#include <cstddef>
#include <cstring>

namespace qv {

namespace {

struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

}  // namespace

std::uint64_t draw_digest(const ImDrawData& drawn) {
    Fnv f;
    f.value(drawn.CmdListsCount);
    for (int i = 0; i < drawn.CmdListsCount; ++i) {
        const ImDrawList& list = *drawn.CmdLists[i];
        f.bytes(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        f.bytes(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            f.value(cmd.ClipRect);
            f.value(cmd.TextureId);
            f.value(cmd.ElemCount);
            f.value(cmd.IdxOffset);
            f.value(cmd.VtxOffset);
        }
    }
    return f.h;
}

NextFrame FramePacer::after_frame(std::uint64_t digest, bool had_input, bool input_waiting, NextFrame wish) {
    const bool changed = digest != last_;
    last_ = digest;
    stable_frames_ = changed ? 0 : stable_frames_ + 1;
    // Input counts as a change: what it starts may show only frames later
    // (a combo looks the same held as hovered, and its list opens hidden).
    if (had_input) {
        settle_left_ = settle_budget;
        stable_frames_ = 0;
    }
    if (input_waiting) return NextFrame::at_once;
    // Unchanged frames in a row: whatever the input started is on screen
    // (a new popup stays hidden for up to two frames while it measures itself).
    if (settle_left_ > 0 && stable_frames_ < settle_frames) {
        --settle_left_;
        return NextFrame::at_once;
    }
    settle_left_ = 0;
    return wish;
}

}  // namespace qv
