/*
 * Defines each of TPeerFactory's Create...Peer members as a single std::make_unique of the class
 * that `Peers` names for that kind of control, returned as the core's interface type. A window's
 * peer is built from its form alone. Every other peer is built from its control and from what the
 * static `Peers::NativeParent` returns for the parent's peer, so that one function decides which
 * native widget each new peer is placed in.
 */
#pragma once

// The members of TPeerFactory (see core/peers.h), for the one file of each widget set
// that knows its peer classes whole.

#include <memory>

#include "core/peers.h"

namespace tk {

template <class Peers>
std::unique_ptr<IFormPeer> TPeerFactory<Peers>::CreateFormPeer(TForm& form) {
    return std::make_unique<typename Peers::FormPeer>(form);
}

template <class Peers>
std::unique_ptr<IPanelPeer> TPeerFactory<Peers>::CreatePanelPeer(TPanel& panel, IControlPeer& parent) {
    // NativeParent is called again for every peer made, and each peer class's constructor must
    // take the control first and the native parent second.
    return std::make_unique<typename Peers::PanelPeer>(panel, Peers::NativeParent(parent));
}

template <class Peers>
std::unique_ptr<IListBoxPeer> TPeerFactory<Peers>::CreateListBoxPeer(TListBox& listBox, IControlPeer& parent) {
    return std::make_unique<typename Peers::ListBoxPeer>(listBox, Peers::NativeParent(parent));
}

template <class Peers>
std::unique_ptr<ILabelPeer> TPeerFactory<Peers>::CreateLabelPeer(TLabel& label, IControlPeer& parent) {
    return std::make_unique<typename Peers::LabelPeer>(label, Peers::NativeParent(parent));
}

template <class Peers>
std::unique_ptr<IButtonPeer> TPeerFactory<Peers>::CreateButtonPeer(TButton& button, IControlPeer& parent) {
    return std::make_unique<typename Peers::ButtonPeer>(button, Peers::NativeParent(parent));
}

template <class Peers>
std::unique_ptr<ISplitterPeer> TPeerFactory<Peers>::CreateSplitterPeer(TSplitter& splitter, IControlPeer& parent) {
    return std::make_unique<typename Peers::SplitterPeer>(splitter, Peers::NativeParent(parent));
}

template <class Peers>
std::unique_ptr<IMemoPeer> TPeerFactory<Peers>::CreateMemoPeer(TMemo& memo, IControlPeer& parent) {
    return std::make_unique<typename Peers::MemoPeer>(memo, Peers::NativeParent(parent));
}

}  // namespace tk
