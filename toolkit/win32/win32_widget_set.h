#pragma once

#include <memory>

#include "core/peers.h"

namespace tk::win32 {

// The widget set over the plain Win32 API: native list box, button and edit controls,
// and window classes of its own for windows, panels, labels and splitters.
std::unique_ptr<IWidgetSet> CreateWidgetSet();

}  // namespace tk::win32
