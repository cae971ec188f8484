#include "core/layout.h"

#include <algorithm>

namespace tk {

namespace {

// The position that orders children of one kind, nearest its edge first.
int EdgeOrder(const AlignItem& item) {
    switch (item.Align) {
        case TAlign::alTop: return item.Bounds.Top;
        case TAlign::alBottom: return -item.Bounds.Bottom();
        case TAlign::alLeft: return item.Bounds.Left;
        case TAlign::alRight: return -item.Bounds.Right();
        default: return 0;
    }
}

// Takes `size` from the start or the end of the span [start, start + length), as much
// of it as the span holds, and returns where the piece taken begins. An aligned child
// keeps its size even where the room left is smaller, and the room then ends at zero.
int TakeFromSpan(int& start, int& length, int size, bool fromStart) {
    int at = fromStart ? start : start + length - size;
    int used = std::min(size, length);
    if (fromStart) start += used;
    length -= used;
    return at;
}

}  // namespace

std::vector<TRect> AlignChildren(const TRect& client, const std::vector<AlignItem>& items) {
    std::vector<TRect> result;
    result.reserve(items.size());
    for (const AlignItem& item : items) result.push_back(item.Bounds);

    TRect room = client;
    room.Width = std::max(room.Width, 0);
    room.Height = std::max(room.Height, 0);

    for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        std::vector<size_t> order;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Visible && items[i].Align == kind) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return EdgeOrder(items[a]) < EdgeOrder(items[b]); });

        for (size_t i : order) {
            const TRect& own = items[i].Bounds;
            TRect& placed = result[i];
            switch (kind) {
                case TAlign::alTop:
                case TAlign::alBottom:
                    placed = {room.Left, TakeFromSpan(room.Top, room.Height, own.Height, kind == TAlign::alTop),
                              room.Width, own.Height};
                    break;
                case TAlign::alLeft:
                case TAlign::alRight:
                    placed = {TakeFromSpan(room.Left, room.Width, own.Width, kind == TAlign::alLeft), room.Top,
                              own.Width, room.Height};
                    break;
                case TAlign::alClient: placed = room; break;
                case TAlign::alNone: break;
            }
        }
    }
    return result;
}

bool RectsCover(const TRect& area, const std::vector<TRect>& pieces) {
    if (area.Width <= 0 || area.Height <= 0) return true;
    // The pieces' edges cut the area into cells, each of which lies wholly inside a
    // piece or wholly outside all of them; the area is covered when every cell is in one.
    std::vector<int> xs{area.Left, area.Right()};
    std::vector<int> ys{area.Top, area.Bottom()};
    for (const TRect& piece : pieces) {
        for (int x : {piece.Left, piece.Right()})
            if (x > area.Left && x < area.Right()) xs.push_back(x);
        for (int y : {piece.Top, piece.Bottom()})
            if (y > area.Top && y < area.Bottom()) ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            auto holdsCell = [&](const TRect& piece) { return piece.Contains(xs[i], ys[j]); };
            if (std::none_of(pieces.begin(), pieces.end(), holdsCell)) return false;
        }
    return true;
}

}  // namespace tk
