/*
 * Holds the installed widget set as one plain file-local pointer, null until InstallWidgetSet sets
 * it.
 */
#include "core/peers.h"

namespace tk {

namespace {
IWidgetSet* installedWidgetSet = nullptr;
}

IWidgetSet* CurrentWidgetSet() { return installedWidgetSet; }
void InstallWidgetSet(IWidgetSet* widgetSet) { installedWidgetSet = widgetSet; }

}  // namespace tk
