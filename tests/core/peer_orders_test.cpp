#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/form.h"
#include "core/std_controls.h"
#include "windowless_widget_set.h"

namespace tk {
namespace {

// The common part of the peers below: they do nothing but keep what they are told.
template <class Interface>
class TRecordingPeer : public Interface {
public:
    void SetBounds(const TRect& bounds) override { Bounds = bounds; }
    void SetVisible(bool) override {}
    void SetEnabled(bool) override {}
    void SetCaption(const std::string&) override {}
    void SetFont(const TFont&) override {}
    void SetCursor(TCursor) override {}
    void SetFocus() override {}
    void SetAccessibleName(const std::string&) override {}

    TRect Bounds;
};

class TRecordingFormPeer : public TRecordingPeer<IFormPeer> {
public:
    void BringToFrontAndActivate() override {}
    bool IsActive() const override { return false; }
    void SetModal(bool, IFormPeer*) override {}
};

class TRecordingPanelPeer : public TRecordingPeer<IPanelPeer> {
public:
    void SetEdge(const TPanelEdge& edge) override { Edges = edge; }
    void SetCaptionArea(const TRect& area) override {
        CaptionArea = area;
        ++CaptionAreaOrders;
    }

    TPanelEdge Edges{TPanelBevel::bvNone, TPanelBevel::bvNone, -1, -1};
    TRect CaptionArea{-1, -1, -1, -1};
    int CaptionAreaOrders = 0;
};

// Makes recording peers for windows and panels and keeps a pointer to the last panel's.
class TRecordingWidgetSet : public TWindowlessWidgetSet {
public:
    std::unique_ptr<IFormPeer> CreateFormPeer(TForm&) override { return std::make_unique<TRecordingFormPeer>(); }
    std::unique_ptr<IPanelPeer> CreatePanelPeer(TPanel&, IControlPeer&) override {
        auto peer = std::make_unique<TRecordingPanelPeer>();
        Panel = peer.get();
        return peer;
    }

    TRecordingPanelPeer* Panel = nullptr;
};

// A window with one client-aligned panel in it, shown, so that both have their peers.
class PeerOrders : public ::testing::Test {
protected:
    void SetUp() override {
        InstallWidgetSet(&widgetSet);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds({10, 20, 300, 200});
        panel = new TPanel(form.get());
        panel->SetBevelOuter(TPanelBevel::bvRaised);
        panel->SetBevelInner(TPanelBevel::bvLowered);
        panel->SetBevelWidth(2);
        panel->SetBorderWidth(3);
        panel->SetParent(form.get());
        panel->SetAlign(TAlign::alClient);
        form->Show();
        ASSERT_NE(widgetSet.Panel, nullptr);
    }
    void TearDown() override {
        form.reset();
        InstallWidgetSet(nullptr);
    }

    TRecordingWidgetSet widgetSet;
    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
};

// The panel peer draws from what it was told alone: the edge and the area inside it,
// which the panel tells it again whenever either changes, by the layout too.
TEST_F(PeerOrders, APanelPeerIsToldItsEdgesAndTheCaptionAreaOnEveryChange) {
    TRecordingPanelPeer& peer = *widgetSet.Panel;
    EXPECT_EQ(peer.Edges, (TPanelEdge{TPanelBevel::bvRaised, TPanelBevel::bvLowered, 2, 3}));
    // Inset by the border and by one bevel width for each of the two bevels.
    EXPECT_EQ(peer.CaptionArea, (TRect{7, 7, 286, 186}));

    form->HandleUserResize(400, 250);
    EXPECT_EQ(peer.Bounds, (TRect{0, 0, 400, 250}));
    EXPECT_EQ(peer.CaptionArea, (TRect{7, 7, 386, 236}));

    panel->SetBorderWidth(0);
    EXPECT_EQ(peer.Edges, (TPanelEdge{TPanelBevel::bvRaised, TPanelBevel::bvLowered, 2, 0}));
    EXPECT_EQ(peer.CaptionArea, (TRect{4, 4, 392, 242}));

    panel->SetBevelInner(TPanelBevel::bvNone);
    EXPECT_EQ(peer.Edges, (TPanelEdge{TPanelBevel::bvRaised, TPanelBevel::bvNone, 2, 0}));
    EXPECT_EQ(peer.CaptionArea, (TRect{2, 2, 396, 246}));

    // Narrower than its edge, the panel has no area left for the caption.
    form->HandleUserResize(3, 3);
    EXPECT_EQ(peer.CaptionArea, (TRect{2, 2, 0, 0}));
}

// A caption that windowed children hide everywhere is not drawn at all: the peer is
// given no area for it. A label is drawn on the panel's face and hides nothing.
TEST_F(PeerOrders, APanelThatItsWindowedChildrenHideGetsNoCaptionArea) {
    TRecordingPanelPeer& peer = *widgetSet.Panel;
    const TRect whole{7, 7, 286, 186}, none{7, 7, 0, 0};
    auto* header = new TPanel(form.get());
    header->SetParent(panel);
    header->SetAlign(TAlign::alTop);
    header->SetHeight(40);
    EXPECT_EQ(peer.CaptionArea, whole) << "a header leaves the rest of the panel open";

    auto* label = new TLabel(form.get());
    label->SetParent(panel);
    label->SetAlign(TAlign::alClient);
    EXPECT_EQ(peer.CaptionArea, whole) << "a label over the rest";

    auto* body = new TPanel(form.get());
    body->SetParent(panel);
    body->SetAlign(TAlign::alClient);
    EXPECT_EQ(peer.CaptionArea, none) << "a header and a body fill the panel";

    body->SetVisible(false);
    EXPECT_EQ(peer.CaptionArea, whole) << "the body hidden";
    body->SetVisible(true);
    header->SetAlign(TAlign::alNone);
    header->SetBounds({7, 7, 100, 40});
    EXPECT_EQ(peer.CaptionArea, none) << "the body alone fills the panel";
    body->SetAlign(TAlign::alNone);
    body->SetBounds({7, 47, 286, 146});
    EXPECT_EQ(peer.CaptionArea, whole) << "placed by hand, the two leave a gap";
    form->HandleUserResize(400, 250);
    body->SetAlign(TAlign::alClient);
    EXPECT_EQ(peer.CaptionArea, none) << "aligned again after the window grew";

    // A layout that leaves the area as it was tells the peer nothing.
    int told = peer.CaptionAreaOrders;
    header->SetBounds({7, 7, 100, 30});
    EXPECT_EQ(peer.CaptionAreaOrders, told);
}

// A form peer reports every place and size its native window takes; the form takes the
// ones that differ from its own and lays its controls out for a new size.
TEST_F(PeerOrders, TheFormTakesTheReportedPlaceAndSizeThatDifferFromItsOwn) {
    form->HandleUserMove(10, 20);
    form->HandleUserResize(300, 200);
    EXPECT_EQ(form->BoundsRect(), (TRect{10, 20, 300, 200}));
    EXPECT_EQ(panel->BoundsRect(), (TRect{0, 0, 300, 200}));

    form->HandleUserMove(50, 60);
    EXPECT_EQ(form->BoundsRect(), (TRect{50, 60, 300, 200}));
    form->HandleUserResize(320, 180);
    EXPECT_EQ(form->BoundsRect(), (TRect{50, 60, 320, 180}));
    EXPECT_EQ(widgetSet.Panel->Bounds, (TRect{0, 0, 320, 180}));
}

}  // namespace
}  // namespace tk
