#pragma once

#include <memory>

#include "core/peers.h"

namespace tk::qt {

// The widget set over Qt Widgets. The Qt application object it makes sees only the
// program's name, never its arguments, so no toolkit option on the command line can
// change what the user sees.
std::unique_ptr<IWidgetSet> CreateWidgetSet(const char* programName);

}  // namespace tk::qt
