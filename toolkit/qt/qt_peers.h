#pragma once

// Native peers over Qt Widgets. Each peer owns one widget; the widget reports the
// user's input to its core control and draws what the core tells the peer.

#include <QWidget>

#include <memory>

#include "core/peers.h"

namespace tk {
class TControl;
}

namespace tk::qt {

// What every peer of this widget set is besides its interface: the owner of a widget.
class WidgetHolder {
public:
    virtual ~WidgetHolder() = default;
    virtual QWidget* Widget() const = 0;
};

// The Qt widget behind a peer, for placing a child inside it.
QWidget* WidgetOf(IControlPeer& peer);

QFont ToQFont(const TFont& font);

// This widget set's peer classes, by the kind of control, for TPeerFactory; defined
// with them.
struct QtPeers;

// Makes the program's windows known to assistive tools as windows.
void InstallAccessibility();

// Whether input to this widget must be dropped because its window is disabled.
bool InputBlocked(const QWidget* widget);

}  // namespace tk::qt
