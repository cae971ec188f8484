#pragma once

#include <vector>

#include "core/geometry.h"

namespace tk {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// One child as the layout sees it.
struct AlignItem {
    TAlign Align = TAlign::alNone;
    TRect Bounds;
    bool Visible = true;
};

// Places aligned children in a client rectangle and returns every child's new bounds,
// in the order of the items. Top children are stacked from the top edge, then bottom
// children from the bottom edge, then left and right ones in what is left, and client
// children fill the rest. Within one kind, children keep the order of their current
// position (ties by item order), so a splitter stays beside the pane it sits next to.
// A child keeps its own extent across the edge it is aligned to; when the room runs
// out, what is left shrinks to nothing instead of going negative. Hidden and unaligned
// children keep their bounds.
std::vector<TRect> AlignChildren(const TRect& client, const std::vector<AlignItem>& items);

// Whether the pieces together cover every pixel of the area. An empty area is covered.
bool RectsCover(const TRect& area, const std::vector<TRect>& pieces);

}  // namespace tk
