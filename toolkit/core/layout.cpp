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
                case TAlign::alTop: {
                    placed = {room.Left, room.Top, room.Width, own.Height};
                    int used = std::min(own.Height, room.Height);
                    room.Top += used;
                    room.Height -= used;
                    break;
                }
                case TAlign::alBottom: {
                    placed = {room.Left, room.Bottom() - own.Height, room.Width, own.Height};
                    room.Height -= std::min(own.Height, room.Height);
                    break;
                }
                case TAlign::alLeft: {
                    placed = {room.Left, room.Top, own.Width, room.Height};
                    int used = std::min(own.Width, room.Width);
                    room.Left += used;
                    room.Width -= used;
                    break;
                }
                case TAlign::alRight: {
                    placed = {room.Right() - own.Width, room.Top, own.Width, room.Height};
                    room.Width -= std::min(own.Width, room.Width);
                    break;
                }
                case TAlign::alClient: placed = room; break;
                case TAlign::alNone: break;
            }
        }
    }
    return result;
}

}  // namespace tk
