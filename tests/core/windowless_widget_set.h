#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/peers.h"

namespace tk {

// A widget set with no native windows for the core's tests: controls get no peers, the
// event loop has nothing to wait for, and the shell and the error dialog answer as if
// they had done their work. A test overrides only what it watches.
class TWindowlessWidgetSet : public IWidgetSet {
public:
    std::unique_ptr<IFormPeer> CreateFormPeer(TForm&) override { return nullptr; }
    std::unique_ptr<IPanelPeer> CreatePanelPeer(TPanel&, IControlPeer&) override { return nullptr; }
    std::unique_ptr<IListBoxPeer> CreateListBoxPeer(TListBox&, IControlPeer&) override { return nullptr; }
    std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel&, IControlPeer&) override { return nullptr; }
    std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton&, IControlPeer&) override { return nullptr; }
    std::unique_ptr<ISplitterPeer> CreateSplitterPeer(TSplitter&, IControlPeer&) override { return nullptr; }
    std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo&, IControlPeer&) override { return nullptr; }
    void HandleMessage() override {}
    void WakeUp() override {}
    std::string ProgramFilePath() const override { return "/usr/bin/windowless"; }
    void SetApplicationIcon(std::string_view) override {}
    std::intptr_t ShellOpen(DesktopWindow*, const char*, const std::string&, const char*, const char*,
                            int) override {
        return 42;
    }
    TDialogAnswer ShowErrorDialog(const std::string&, const std::string&) override { return TDialogAnswer::OK; }
};

}  // namespace tk
