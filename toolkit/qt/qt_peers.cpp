#include "qt/qt_peers.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/form.h"
#include "core/peer_factory.h"
#include "core/std_controls.h"

namespace tk::qt {

namespace {

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
        case TCursor::crHandPoint: return Qt::PointingHandCursor;
        case TCursor::crHSplit: return Qt::SplitHCursor;
        case TCursor::crIBeam: return Qt::IBeamCursor;
        default: return Qt::ArrowCursor;
    }
}

TShiftState ToShiftState(Qt::KeyboardModifiers modifiers) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::MetaModifier) shift |= ssMeta;
    return shift;
}

TKey ToKey(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return TKey::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return TKey::Enter;
        case Qt::Key_Escape: return TKey::Escape;
        case Qt::Key_Space: return TKey::Space;
        case Qt::Key_Left: return TKey::Left;
        case Qt::Key_Right: return TKey::Right;
        case Qt::Key_Up: return TKey::Up;
        case Qt::Key_Down: return TKey::Down;
        case Qt::Key_PageUp: return TKey::PageUp;
        case Qt::Key_PageDown: return TKey::PageDown;
        case Qt::Key_Home: return TKey::Home;
        case Qt::Key_End: return TKey::End;
        default: return TKey::Other;
    }
}

bool ToMouseButton(Qt::MouseButton qtButton, TMouseButton& button) {
    switch (qtButton) {
        case Qt::LeftButton: button = TMouseButton::mbLeft; return true;
        case Qt::RightButton: button = TMouseButton::mbRight; return true;
        case Qt::MiddleButton: button = TMouseButton::mbMiddle; return true;
        default: return false;
    }
}

}  // namespace

QWidget* WidgetOf(IControlPeer& peer);

namespace {

// Hands the input events that the core decides on to the control. Returns whether the
// core used the event up, so that the native widget must not see it.
bool ForwardInput(TControl& control, QEvent* event, QPoint offset = {}) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            TMouseButton button;
            if (!ToMouseButton(mouse->button(), button)) return false;
            QPoint at = mouse->position().toPoint() + offset;
            TShiftState shift = ToShiftState(mouse->modifiers());
            if (event->type() == QEvent::MouseButtonRelease)
                control.HandleMouseUp(button, at.x(), at.y(), shift);
            else
                control.HandleMouseDown(button, at.x(), at.y(), shift);
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QPoint at = mouse->position().toPoint() + offset;
            control.HandleMouseMove(at.x(), at.y(), ToShiftState(mouse->modifiers()));
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* container = dynamic_cast<TWinControl*>(&control);
            if (!container) return false;
            // Qt hands a key that the focused widget left unused on to its parents; the
            // focused control has had its rules applied already, so the key is theirs.
            if (!control.Peer() || WidgetOf(*control.Peer()) != QApplication::focusWidget()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            TShiftState shift = ToShiftState(key->modifiers());
            if (key->key() == Qt::Key_Backtab) shift |= ssShift;
            TKey mapped = ToKey(key->key());
            if (mapped == TKey::Other) return false;
            if (event->type() == QEvent::KeyPress) return container->HandleKeyDown(mapped, shift);
            // A held key repeats its press; only the last release lets it go.
            if (key->isAutoRepeat()) return !container->WantsKey(mapped, shift);
            return container->HandleKeyUp(mapped, shift);
        }
        case QEvent::FocusIn: control.HandleFocusIn(); return false;
        default: return false;
    }
}

// The common part of every peer: the widget and the control it belongs to.
template <class Interface, class WidgetClass>
class Peer : public Interface, public WidgetHolder {
public:
    explicit Peer(WidgetClass* widget) : widget_(widget) {}
    ~Peer() override { delete widget_; }

    QWidget* Widget() const override { return widget_; }

    void SetBounds(const TRect& bounds) override {
        widget_->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    }
    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
    void SetCaption(const std::string& caption) override { CaptionChanged(ToQString(caption)); }
    void SetAccessibleName(const std::string& name) override { widget_->setAccessibleName(ToQString(name)); }
    // A control hears of its font several times while a window is built; Qt redoes its
    // style work on every change, so only a real change is passed on.
    void SetFont(const TFont& font) override {
        QFont qtFont = ToQFont(font);
        if (widget_->font() != qtFont) widget_->setFont(qtFont);
        const QPalette& standard = QApplication::palette(widget_);
        QColor text = font.Color == clDefault ? standard.color(QPalette::WindowText) : ToQColor(font.Color);
        QColor buttonText = font.Color == clDefault ? standard.color(QPalette::ButtonText) : text;
        if (widget_->palette().color(QPalette::WindowText) == text &&
            widget_->palette().color(QPalette::ButtonText) == buttonText)
            return;
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, buttonText);
        widget_->setPalette(palette);
    }
    void SetCursor(TCursor cursor) override {
        if (cursor == TCursor::crDefault)
            widget_->unsetCursor();
        else
            widget_->setCursor(ToQtCursor(cursor));
    }
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }

protected:
    virtual void CaptionChanged(const QString& caption) { (void)caption; }

    WidgetClass* widget_;
};

// A widget that hands the input the core decides on to its control first.
template <class Base, class Control>
class InputWidget : public Base {
public:
    InputWidget(Control& control, QWidget* parent) : Base(parent), control_(control) {}

protected:
    bool event(QEvent* event) override { return ForwardInput(control_, event) || Base::event(event); }

    Control& control_;
};

// ---- Windows ----------------------------------------------------------------------

// Qt's own connection to the X server, so that our requests keep their order among
// Qt's; there is none on other platforms.
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window manager's commands that an X window takes, as the Motif window-manager
// hints list them; window managers read the hints again whenever they change.
class FrameCommands {
public:
    // The hints as they were before Lock: their type and values (none: not set).
    struct Saved {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::vector<uint32_t> values;
    };

    // Tells the window manager that the window takes none of its commands but closing:
    // no move, resize, minimise or maximise, changed on the native window in place. A
    // maximised window keeps what a window manager needs to leave it maximised, since
    // some take back a maximised state that the hints no longer allow.
    static void Lock(QWidget* window, std::optional<Saved>& saved) {
        xcb_connection_t* connection = X11Connection();
        if (saved || !connection || !window->testAttribute(Qt::WA_WState_Created)) return;
        auto id = static_cast<xcb_window_t>(window->winId());
        xcb_atom_t hints = HintsAtom(connection);
        if (!hints) return;
        Saved before;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, hints, XCB_GET_PROPERTY_TYPE_ANY, 0, kFields), nullptr);
        if (reply) {
            if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
                auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                before.values.assign(values, values + xcb_get_property_value_length(reply) / 4);
                before.type = reply->type;
            }
            std::free(reply);
        }
        std::vector<uint32_t> locked = before.values;
        locked.resize(kFields, 0);
        locked[0] |= kFunctionsGiven;
        locked[1] = kClose;
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            locked[1] |= kMove | kResize | kMaximize;
        xcb_atom_t type = before.type != XCB_ATOM_NONE ? before.type : hints;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, type, 32, kFields, locked.data());
        xcb_flush(connection);
        saved = std::move(before);
    }

    // Gives the window manager's commands back as they were before Lock.
    static void Restore(QWidget* window, std::optional<Saved>& saved) {
        if (!saved) return;
        Saved before = std::move(*saved);
        saved.reset();
        xcb_connection_t* connection = X11Connection();
        if (!connection || !window->testAttribute(Qt::WA_WState_Created)) return;
        auto id = static_cast<xcb_window_t>(window->winId());
        xcb_atom_t hints = HintsAtom(connection);
        if (!hints) return;
        if (before.values.empty())
            xcb_delete_property(connection, id, hints);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, before.type, 32,
                                static_cast<uint32_t>(before.values.size()), before.values.data());
        xcb_flush(connection);
    }

private:
    static constexpr uint32_t kFields = 5;  // flags, functions, decorations, input mode, status
    static constexpr uint32_t kFunctionsGiven = 1;
    static constexpr uint32_t kResize = 2, kMove = 4, kMaximize = 16, kClose = 32;

    static xcb_atom_t HintsAtom(xcb_connection_t* connection) {
        static const char name[] = "_MOTIF_WM_HINTS";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (!reply) return XCB_ATOM_NONE;
        xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
};

class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) { setAttribute(Qt::WA_DeleteOnClose, false); }

    // A disabled window keeps its look but takes no input, as a window disabled by a
    // modal one does on the desktop; Qt's own disabling would grey every control. The
    // window manager is told too, so that its frame takes no command but closing,
    // which the core ignores for a disabled window.
    void SetInputBlocked(bool blocked) {
        inputBlocked = blocked;
        if (blocked)
            FrameCommands::Lock(this, lockedFrame_);
        else
            FrameCommands::Restore(this, lockedFrame_);
    }

    bool inputBlocked = false;
    bool applyingGeometry = false;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A window disabled before its native window existed.
        if (inputBlocked) FrameCommands::Lock(this, lockedFrame_);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Not every window manager lets the hints take its minimise command away; a
        // disabled window that it minimised all the same comes straight back, and the
        // window shown modally over it is made the active one again.
        if (event->type() == QEvent::WindowStateChange && inputBlocked && (windowState() & Qt::WindowMinimized))
            QTimer::singleShot(0, this, [this] {
                if (!inputBlocked || !(windowState() & Qt::WindowMinimized)) return;
                setWindowState(windowState() & ~Qt::WindowMinimized);
                if (QWidget* modal = QApplication::activeModalWidget()) modal->activateWindow();
            });
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) form_.HandleActivate();
        if (event->type() == QEvent::WindowDeactivate) form_.HandleDeactivate();
        return QWidget::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The core decides what closing means (ending the program or hiding the window)
        // and hides the window itself.
        event->ignore();
        form_.HandleCloseRequest();
    }
    // Moves and resizes go back to the core, which knows which of them are changes: not
    // the ones the core is making itself, nor what a hidden window is told while it
    // waits to be shown.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (applyingGeometry || !isVisible()) return;
        form_.HandleUserResize(width(), height());
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (applyingGeometry || !isVisible()) return;
        form_.HandleUserMove(geometry().x(), geometry().y());
    }
    // Tab moves the focus by the core's rules, which see the keys first; Qt's own
    // focus chain is never followed.
    bool focusNextPrevChild(bool) override { return true; }

private:
    TForm& form_;
    std::optional<FrameCommands::Saved> lockedFrame_;
};

class FormPeer : public Peer<IFormPeer, FormWidget> {
public:
    explicit FormPeer(TForm& form) : Peer(new FormWidget(form)) {}

    void BringToFrontAndActivate() override {
        widget_->raise();
        widget_->activateWindow();
    }
    // Qt hears that its window lost the input focus a while after the X server moved
    // it, in case it comes straight back; the X server itself knows at once.
    bool IsActive() const override {
        xcb_connection_t* connection = X11Connection();
        if (!connection || !widget_->testAttribute(Qt::WA_WState_Created)) return widget_->isActiveWindow();
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        if (!reply) return widget_->isActiveWindow();
        bool focused = reply->focus == static_cast<xcb_window_t>(widget_->winId());
        std::free(reply);
        return focused;
    }
    void SetModal(bool modal, IFormPeer* owner) override {
        // While shown modally the window is its owner's dialog, so that the window
        // manager keeps it above the owner and out of the task bar; it keeps the title
        // bar buttons of an ordinary window. Qt takes the owner from the parent widget,
        // which is dropped again on closing, so that the owner never destroys this
        // peer's widget.
        QRect geometry = widget_->geometry();
        QWidget* parent = modal && owner ? WidgetOf(*owner) : nullptr;
        Qt::WindowFlags flags = Qt::Window;
        if (parent)
            flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                    Qt::WindowCloseButtonHint;
        if (widget_->parentWidget() != parent) {
            widget_->applyingGeometry = true;
            widget_->setParent(parent, flags);
            widget_->setGeometry(geometry);
            widget_->applyingGeometry = false;
        }
        widget_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    void SetEnabled(bool enabled) override { widget_->SetInputBlocked(!enabled); }

    void SetBounds(const TRect& bounds) override {
        widget_->applyingGeometry = true;
        widget_->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
        widget_->applyingGeometry = false;
    }

protected:
    void CaptionChanged(const QString& caption) override { widget_->setWindowTitle(caption); }
};

// ---- Panels -----------------------------------------------------------------------

class PanelWidget : public InputWidget<QWidget, TPanel> {
public:
    PanelWidget(TPanel& panel, QWidget* parent) : InputWidget(panel, parent) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }

    // What the core last told the peer.
    QString caption;
    TPanelEdge edge;
    QRect captionArea;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect outline = rect();
        DrawBevel(painter, outline, edge.Outer);
        outline.adjust(edge.BorderWidth, edge.BorderWidth, -edge.BorderWidth, -edge.BorderWidth);
        DrawBevel(painter, outline, edge.Inner);
        // The caption is centred in the area inside the bevels, and clipped to it, so
        // that it never shows on them however narrow the panel gets.
        if (!caption.isEmpty() && !captionArea.isEmpty()) {
            painter.setClipRect(captionArea);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(captionArea, Qt::AlignCenter | Qt::TextSingleLine, caption);
        }
    }

private:
    // A bevel is rings of one-pixel lines, each with its top and left side in one shade
    // and its bottom and right side, both corners where the two meet included, in the
    // other. They are filled as rectangles, which costs the painter a fraction of what
    // stroking lines does.
    void DrawBevel(QPainter& painter, QRect& outline, TPanelBevel bevel) {
        if (bevel == TPanelBevel::bvNone) return;
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const bool lowered = bevel == TPanelBevel::bvLowered;
        for (int i = 0; i < edge.BevelWidth; ++i) {
            if (bevel != TPanelBevel::bvSpace && outline.width() > 0 && outline.height() > 0) {
                const int x = outline.x(), y = outline.y(), w = outline.width(), h = outline.height();
                painter.fillRect(x, y, w - 1, 1, lowered ? dark : light);
                painter.fillRect(x, y + 1, 1, h - 2, lowered ? dark : light);
                painter.fillRect(x, y + h - 1, w, 1, lowered ? light : dark);
                painter.fillRect(x + w - 1, y, 1, h - 1, lowered ? light : dark);
            }
            outline.adjust(1, 1, -1, -1);
        }
    }
};

class PanelPeer : public Peer<IPanelPeer, PanelWidget> {
public:
    PanelPeer(TPanel& panel, QWidget* parent) : Peer(new PanelWidget(panel, parent)) {}

    void SetEdge(const TPanelEdge& edge) override {
        widget_->edge = edge;
        widget_->update();
    }
    void SetCaptionArea(const TRect& area) override {
        widget_->captionArea = QRect(area.Left, area.Top, area.Width, area.Height);
        widget_->update();
    }

protected:
    void CaptionChanged(const QString& caption) override {
        widget_->caption = caption;
        widget_->update();
    }
};

// ---- List boxes -------------------------------------------------------------------

// Draws the row that has the keyboard focus without being selected the way a list box
// shows it: a thin dotted frame around the row and nothing else. The style would fill
// it in a pale shade of the selection colour, which reads as a chosen row although
// none is chosen.
class ListRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!(option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem unfocused(option);
        unfocused.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, unfocused, index);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option.palette.color(QPalette::Text), 0, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

class ListWidget : public InputWidget<QListWidget, TListBox> {
public:
    ListWidget(TListBox& list, QWidget* parent) : InputWidget(list, parent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        setFocusPolicy(Qt::StrongFocus);
        setItemDelegate(new ListRowDelegate(this));
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (applying) return;
            QModelIndexList rows = selectionModel()->selectedRows();
            control_.HandleUserSelectionChange(rows.isEmpty() ? -1 : rows.front().row());
        });
    }

    // Set while the program changes the rows or the selection, which must not be
    // reported back as the user's choice.
    bool applying = false;

protected:
    bool viewportEvent(QEvent* event) override {
        // Mouse input arrives at the viewport; the core wants it in the list's own
        // coordinates, where "inside" means inside the list's client area.
        if (event->type() == QEvent::MouseButtonRelease) {
            bool result = QListWidget::viewportEvent(event);
            ForwardInput(control_, event, viewport()->pos());
            return result;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ForwardInput(control_, event, viewport()->pos());
        return QListWidget::viewportEvent(event);
    }

    // The text shown always belongs to the selected row, so nothing the user does
    // clears the selection: a click below the last row and Ctrl with a click or Space
    // on the selected row leave it as it is.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (!index.isValid()) return QItemSelectionModel::NoUpdate;
        QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
        if (flags & QItemSelectionModel::Deselect) return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

class ListBoxPeer : public Peer<IListBoxPeer, ListWidget> {
public:
    ListBoxPeer(TListBox& list, QWidget* parent) : Peer(new ListWidget(list, parent)) {}

    void UpdateItems(const std::vector<std::string>& items, int firstChanged) override {
        widget_->applying = true;
        while (widget_->count() > firstChanged) delete widget_->takeItem(widget_->count() - 1);
        QStringList rows;
        for (size_t i = static_cast<size_t>(widget_->count()); i < items.size(); ++i) rows << ToQString(items[i]);
        widget_->addItems(rows);
        widget_->applying = false;
    }

    void SetItemIndex(int index) override {
        widget_->applying = true;
        if (index < 0)
            widget_->clearSelection();
        else
            widget_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        widget_->applying = false;
    }
};

// ---- Labels -----------------------------------------------------------------------

class LabelWidget : public InputWidget<QLabel, TLabel> {
public:
    LabelWidget(TLabel& label, QWidget* parent) : InputWidget(label, parent) {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMargin(0);
        setIndent(0);
        setFocusPolicy(Qt::NoFocus);
    }

    bool link = false;
};

// Qt asks once for a widget's accessible object and keeps it, before the label knows
// whether it is a link, so the role is read whenever a tool asks.
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(LabelWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QAccessible::Role role() const override {
        return static_cast<const LabelWidget*>(widget())->link ? QAccessible::Link : QAccessible::StaticText;
    }
};

class LabelPeer : public Peer<ILabelPeer, LabelWidget> {
public:
    LabelPeer(TLabel& label, QWidget* parent) : Peer(new LabelWidget(label, parent)) {}

    void SetWordWrap(bool wordWrap) override { widget_->setWordWrap(wordWrap); }
    void SetLink(bool link) override { widget_->link = link; }
    TPoint TextExtent() const override {
        QSize size = QFontMetrics(widget_->font()).size(Qt::TextSingleLine, widget_->text());
        return {size.width(), size.height()};
    }

protected:
    void CaptionChanged(const QString& caption) override { widget_->setText(caption); }
};

// ---- Buttons ----------------------------------------------------------------------

class ButtonWidget : public InputWidget<QPushButton, TButton> {
public:
    ButtonWidget(TButton& button, QWidget* parent) : InputWidget(button, parent) {
        setAutoDefault(false);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QPushButton::clicked, this, [this] { control_.HandleNativeClick(); });
    }
};

class ButtonPeer : public Peer<IButtonPeer, ButtonWidget> {
public:
    ButtonPeer(TButton& button, QWidget* parent) : Peer(new ButtonWidget(button, parent)) {}

protected:
    void CaptionChanged(const QString& caption) override { widget_->setText(caption); }
};

// ---- Splitters --------------------------------------------------------------------

class SplitterWidget : public InputWidget<QWidget, TSplitter> {
public:
    SplitterWidget(TSplitter& splitter, QWidget* parent) : InputWidget(splitter, parent) {
        setFocusPolicy(Qt::NoFocus);
    }
};

class SplitterPeer : public Peer<ISplitterPeer, SplitterWidget> {
public:
    SplitterPeer(TSplitter& splitter, QWidget* parent) : Peer(new SplitterWidget(splitter, parent)) {}
};

// ---- Memos ------------------------------------------------------------------------

class MemoWidget : public InputWidget<QPlainTextEdit, TMemo> {
public:
    MemoWidget(TMemo& memo, QWidget* parent) : InputWidget(memo, parent) {
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (applying) return;
            if (maxLength > 0 && toPlainText().size() > maxLength) {
                // Typing past the limit is undone, as a native edit refuses it.
                applying = true;
                undo();
                applying = false;
                return;
            }
            control_.HandleUserTextChange(toPlainText().toStdString());
        });
    }

    bool applying = false;
    int maxLength = 0;

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            ForwardInput(control_, event, viewport()->pos());
        return QPlainTextEdit::viewportEvent(event);
    }
};

class MemoPeer : public Peer<IMemoPeer, MemoWidget> {
public:
    MemoPeer(TMemo& memo, QWidget* parent) : Peer(new MemoWidget(memo, parent)) {}

    void SetOptions(const TMemoOptions& options) override {
        widget_->setReadOnly(options.ReadOnly);
        widget_->setLineWrapMode(options.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        bool vertical = options.ScrollBars == TScrollStyle::ssVertical || options.ScrollBars == TScrollStyle::ssBoth;
        bool horizontal = options.ScrollBars == TScrollStyle::ssHorizontal || options.ScrollBars == TScrollStyle::ssBoth;
        widget_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        widget_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        widget_->maxLength = options.MaxLength;
    }

    void SetText(const std::string& text) override {
        widget_->applying = true;
        widget_->setPlainText(ToQString(text));
        widget_->applying = false;
    }
};

}  // namespace

void InstallAccessibility() {
    // A window of ours is a plain QWidget, which assistive tools would see as a mere
    // filler; they look for the program's windows as frames. Qt keeps the factory for
    // the whole process, whatever application object comes and goes.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        if (auto* form = dynamic_cast<FormWidget*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
        if (auto* label = dynamic_cast<LabelWidget*>(object)) return new LabelAccessible(label);
        return nullptr;
    });
}

bool InputBlocked(const QWidget* widget) {
    auto* form = widget ? dynamic_cast<const FormWidget*>(widget->window()) : nullptr;
    return form && form->inputBlocked;
}

QWidget* WidgetOf(IControlPeer& peer) { return dynamic_cast<WidgetHolder&>(peer).Widget(); }

QFont ToQFont(const TFont& font) {
    QFont result = QApplication::font();
    if (!font.Name.empty()) result.setFamily(ToQString(font.Name));
    if (font.Height != 0) result.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    result.setBold(HasStyle(font.Style, TFontStyle::fsBold));
    result.setItalic(HasStyle(font.Style, TFontStyle::fsItalic));
    result.setUnderline(HasStyle(font.Style, TFontStyle::fsUnderline));
    result.setStrikeOut(HasStyle(font.Style, TFontStyle::fsStrikeOut));
    return result;
}

struct QtPeers : TPeerClasses<FormPeer, PanelPeer, ListBoxPeer, LabelPeer, ButtonPeer, SplitterPeer, MemoPeer> {
    static QWidget* NativeParent(IControlPeer& parent) { return WidgetOf(parent); }
};

}  // namespace tk::qt

template class tk::TPeerFactory<tk::qt::QtPeers>;
