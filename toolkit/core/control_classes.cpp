/*
 * Converts form-description values into typed values, and holds the fixed tables that map each
 * control class to its property setters. A ValueReader checks each value's kind and range, and
 * throws a reader error at the value's position. Each setter in the tables converts its value
 * through the reader and calls one member of the target component. Base pointers chain the tables
 * up to TControl, and FindProperty searches along that chain. FindControlClass looks only among
 * the placeable classes, while FormControlClass gives the window's own class. Both lookups share
 * tables that are built together on the first call to either.
 */
#include "core/control_classes.h"

#include <memory>

#include "core/form.h"
#include "core/std_controls.h"

namespace tk {

// ---- ValueReader ------------------------------------------------------------------

void ValueReader::Fail(const DescriptionValue& at, const std::string& what) const {
    // Every conversion error ends here, so each message carries the resource name and the line and
    // column of the offending value. The call never returns.
    throw EFormDescriptionError(resource_, at.Line, at.Column, what);
}

// Only an identifier is quoted back. Values of other kinds add nothing, and the message only lists
// the choices.
std::string ValueReader::UnknownSuffix(const DescriptionValue& value) {
    if (value.ValueKind == DescriptionValue::Kind::Identifier) return ", not '" + value.Text + "'";
    return "";
}

int ValueReader::Integer(const DescriptionValue& value) const {
    // Both checks come before the cast: 1000000 is returned, while 1000001, -1000001 or any
    // non-number throws. Within that range the narrowing to int keeps the value exactly.
    if (value.ValueKind != DescriptionValue::Kind::Integer) Fail(value, "expected a whole number");
    if (value.Integer < -1000000 || value.Integer > 1000000) Fail(value, "the number is out of range");
    return static_cast<int>(value.Integer);
}

bool ValueReader::Boolean(const DescriptionValue& value) const {
    // Accepts only the identifiers false and true, compared exactly, so True, 1 or "true" fails
    // with a message listing both choices.
    return Enumeration<bool>(value, {{"false", false}, {"true", true}});
}

std::string ValueReader::String(const DescriptionValue& value) const {
    if (value.ValueKind != DescriptionValue::Kind::String) Fail(value, "expected a string in double quotes");
    return value.Text;
}

std::vector<std::string> ValueReader::Strings(const DescriptionValue& value) const {
    // Each item goes through String, so the first item that is not a string throws at its own line
    // and column. An empty list gives an empty vector.
    if (value.ValueKind != DescriptionValue::Kind::List) Fail(value, "expected a list of strings such as [\"line\"]");
    std::vector<std::string> lines;
    for (const DescriptionValue& item : value.Items) lines.push_back(String(item));
    return lines;
}

TColor ValueReader::Color(const DescriptionValue& value) const {
    // A number is taken as a packed colour and must fit in 24 bits: 16777215 passes, while
    // 16777216 or -1 fails. Any other kind falls through to the named colours below.
    if (value.ValueKind == DescriptionValue::Kind::Integer) {
        if (value.Integer < 0 || value.Integer > 0xFFFFFF) Fail(value, "a colour number must lie in 0 to 16777215");
        return static_cast<TColor>(value.Integer);
    }
    return Enumeration<TColor>(value, {{"clDefault", clDefault},
                                       {"clBlack", clBlack},
                                       {"clBlue", clBlue},
                                       {"clRed", clRed},
                                       {"clWhite", clWhite}});
}

TNotifyEvent ValueReader::Handler(const DescriptionValue& value) const {
    if (value.ValueKind != DescriptionValue::Kind::Identifier) Fail(value, "expected the name of an event handler");
    // The name is looked up in the handlers published by the window's class, not by any control.
    const TFormClass::PublishedHandler* handler = formClass_.FindHandler(value.Text);
    if (!handler) Fail(value, "unknown event handler '" + value.Text + "' of class " + formClass_.Name());
    TForm* form = &form_;
    TFormClass::HandlerInvoker invoke = handler->Invoke;
    // The event holds the form's address and its own copy of the invoker, not the reader, so it
    // can fire after loading ends. It needs the form to outlive it.
    return [form, invoke](TObject* sender) { invoke(*form, sender); };
}

// For example, Caption asked of TPanel is missed in TPanel and TWinControl and found in TControl.
// A name defined at two levels yields the more derived setter. The pointer returned points into
// the tables, which live until the program ends.
const PropertySetter* ControlClass::FindProperty(const std::string& name) const {
    for (const ControlClass* c = this; c; c = c->Base) {
        auto found = c->Properties.find(name);
        if (found != c->Properties.end()) return &found->second;
    }
    return nullptr;
}

// ---- The class tables -------------------------------------------------------------

namespace {

using Value = DescriptionValue;

// An unchecked downcast: a setter must be applied only to a component of the class in whose table
// it was found, or of a class derived from it.
template <class C>
C& As(TComponent& target) {
    return static_cast<C&>(target);
}

template <class C>
PropertySetter IntegerProperty(void (C::*set)(int)) {
    return [set](TComponent& t, const Value& v, const ValueReader& r) { (As<C>(t).*set)(r.Integer(v)); };
}

template <class C>
PropertySetter BooleanProperty(void (C::*set)(bool)) {
    return [set](TComponent& t, const Value& v, const ValueReader& r) { (As<C>(t).*set)(r.Boolean(v)); };
}

template <class C>
PropertySetter StringProperty(void (C::*set)(const std::string&)) {
    return [set](TComponent& t, const Value& v, const ValueReader& r) { (As<C>(t).*set)(r.String(v)); };
}

// The names are copied into the setter, so it does not depend on the vector it was built from.
template <class C, class E>
PropertySetter EnumProperty(void (C::*set)(E), std::vector<std::pair<const char*, E>> names) {
    return [set, names](TComponent& t, const Value& v, const ValueReader& r) {
        (As<C>(t).*set)(r.Enumeration(v, names));
    };
}

// Assigns the bound handler straight to the event field, replacing any handler set before.
template <class C>
PropertySetter EventProperty(TNotifyEvent C::*event) {
    return [event](TComponent& t, const Value& v, const ValueReader& r) { As<C>(t).*event = r.Handler(v); };
}

// Sets one field of the control's font, which turns its ParentFont off.
template <class Field>
PropertySetter FontProperty(Field (*read)(const Value&, const ValueReader&), void (*store)(TFont&, Field)) {
    // The font is copied out, one field is changed and the whole font is set back, so the other
    // fields keep their current values.
    return [read, store](TComponent& t, const Value& v, const ValueReader& r) {
        TControl& control = As<TControl>(t);
        TFont font = control.Font();
        store(font, read(v, r));
        control.SetFont(font);
    };
}

// The order of each table is the order in which its choices appear in an error message.
const std::vector<std::pair<const char*, TAlign>> kAlignNames = {
    {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
    {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient}};

const std::vector<std::pair<const char*, TFontStyle>> kFontStyleNames = {{"fsBold", TFontStyle::fsBold},
                                                                         {"fsItalic", TFontStyle::fsItalic},
                                                                         {"fsUnderline", TFontStyle::fsUnderline},
                                                                         {"fsStrikeOut", TFontStyle::fsStrikeOut}};

const std::vector<std::pair<const char*, TCursor>> kCursorNames = {{"crDefault", TCursor::crDefault},
                                                                   {"crArrow", TCursor::crArrow},
                                                                   {"crHandPoint", TCursor::crHandPoint},
                                                                   {"crHSplit", TCursor::crHSplit},
                                                                   {"crIBeam", TCursor::crIBeam}};

const std::vector<std::pair<const char*, TPanelBevel>> kBevelNames = {{"bvNone", TPanelBevel::bvNone},
                                                                      {"bvLowered", TPanelBevel::bvLowered},
                                                                      {"bvRaised", TPanelBevel::bvRaised},
                                                                      {"bvSpace", TPanelBevel::bvSpace}};

ControlClass MakeControlBase() {
    // No base and no creator, so TControl ends every chain and is never made by a description
    // itself.
    ControlClass c{"TControl", nullptr, {}, {}};
    c.Properties = {
        {"Left", IntegerProperty(&TControl::SetLeft)},
        {"Top", IntegerProperty(&TControl::SetTop)},
        {"Width", IntegerProperty(&TControl::SetWidth)},
        {"Height", IntegerProperty(&TControl::SetHeight)},
        {"Align", EnumProperty(&TControl::SetAlign, kAlignNames)},
        {"Caption", StringProperty(&TControl::SetCaption)},
        {"AccessibleName", StringProperty(&TControl::SetAccessibleName)},
        {"Visible", BooleanProperty(&TControl::SetVisible)},
        {"Enabled", BooleanProperty(&TControl::SetEnabled)},
        {"ParentFont", BooleanProperty(&TControl::SetParentFont)},
        {"ParentColor", BooleanProperty(&TControl::SetParentColor)},
        {"Cursor", EnumProperty(&TControl::SetCursor, kCursorNames)},
        {"OnClick", EventProperty(&TControl::OnClick)},
        {"Font.Name", FontProperty<std::string>([](const Value& v, const ValueReader& r) { return r.String(v); },
                                                [](TFont& f, std::string name) { f.Name = std::move(name); })},
        {"Font.Height", FontProperty<int>([](const Value& v, const ValueReader& r) { return r.Integer(v); },
                                          [](TFont& f, int height) { f.Height = height; })},
        {"Font.Style",
         FontProperty<unsigned>([](const Value& v, const ValueReader& r) { return r.Set(v, kFontStyleNames); },
                                [](TFont& f, unsigned style) { f.Style = style; })},
        {"Font.Color", FontProperty<TColor>([](const Value& v, const ValueReader& r) { return r.Color(v); },
                                            [](TFont& f, TColor color) { f.Color = color; })},
    };
    return c;
}

// A designer records the client size it saw for every container; for an aligned
// control the layout decides the real size, so the value is checked and kept out.
PropertySetter DesignedClientSize() {
    // The value still passes through Integer, so a wrong kind or a number beyond a million still
    // fails.
    return [](TComponent&, const Value& v, const ValueReader& r) { r.Integer(v); };
}

// Members are initialised in declaration order, and each Base points at a member declared above
// it, so reordering them would hand a class a pointer to a table not yet built. The pointers aim
// inside this object, so a copy would still point into the original.
struct ClassTables {
    ControlClass Control = MakeControlBase();
    ControlClass WinControl{"TWinControl",
                            &Control,
                            {},
                            {{"TabOrder", IntegerProperty(&TWinControl::SetTabOrder)},
                             {"TabStop", BooleanProperty(&TWinControl::SetTabStop)}}};
    ControlClass Form{"TForm",
                      &WinControl,
                      {},
                      {{"ClientWidth", IntegerProperty(&TForm::SetClientWidth)},
                       {"ClientHeight", IntegerProperty(&TForm::SetClientHeight)},
                       {"OnCreate", EventProperty(&TForm::OnCreate)},
                       {"Position", EnumProperty(&TForm::SetPosition, std::vector<std::pair<const char*, TPosition>>{
                                                                        {"poDesigned", TPosition::poDesigned},
                                                                        {"poMainFormCenter", TPosition::poMainFormCenter},
                                                                        {"poScreenCenter", TPosition::poScreenCenter}})},
                       {"BorderStyle",
                        EnumProperty(&TForm::SetBorderStyle, std::vector<std::pair<const char*, TFormBorderStyle>>{
                                                                 {"bsNone", TFormBorderStyle::bsNone},
                                                                 {"bsSingle", TFormBorderStyle::bsSingle},
                                                                 {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                                 {"bsDialog", TFormBorderStyle::bsDialog}})}}};
    // A panel's client size is accepted and dropped. TForm's setters of the same names sit in
    // TForm's table, which is not on a panel's chain.
    ControlClass Panel{"TPanel",
                       &WinControl,
                       [](TComponent* owner) -> TControl* { return new TPanel(owner); },
                       {{"ClientWidth", DesignedClientSize()},
                        {"ClientHeight", DesignedClientSize()},
                        {"BevelOuter", EnumProperty(&TPanel::SetBevelOuter, kBevelNames)},
                        {"BevelInner", EnumProperty(&TPanel::SetBevelInner, kBevelNames)},
                        {"BevelWidth", IntegerProperty(&TPanel::SetBevelWidth)},
                        {"BorderWidth", IntegerProperty(&TPanel::SetBorderWidth)}}};
    ControlClass ListBox{"TListBox",
                         &WinControl,
                         [](TComponent* owner) -> TControl* { return new TListBox(owner); },
                         {{"ItemHeight", IntegerProperty(&TListBox::SetItemHeight)},
                          {"ClickOnSelChange", BooleanProperty(&TListBox::SetClickOnSelChange)},
                          {"Items", [](TComponent& t, const Value& v, const ValueReader& r) {
                               // The whole list is read before Assign is called, so a bad item
                               // throws before the list box changes.
                               As<TListBox>(t).Items().Assign(r.Strings(v));
                           }}}};
    // No properties of its own: every name resolves in TWinControl or TControl.
    ControlClass Button{"TButton",
                        &WinControl,
                        [](TComponent* owner) -> TControl* { return new TButton(owner); },
                        {}};
    // Derives from TControl directly, so TabOrder and TabStop are not on its chain and
    // FindProperty returns nullptr for them.
    ControlClass Label{"TLabel",
                       &Control,
                       [](TComponent* owner) -> TControl* { return new TLabel(owner); },
                       {{"WordWrap", BooleanProperty(&TLabel::SetWordWrap)},
                        {"AutoSize", BooleanProperty(&TLabel::SetAutoSize)}}};
    ControlClass Memo{"TMemo",
                      &WinControl,
                      [](TComponent* owner) -> TControl* { return new TMemo(owner); },
                      {{"Lines", [](TComponent& t, const Value& v,
                                    const ValueReader& r) { As<TMemo>(t).Lines().Assign(r.Strings(v)); }},
                       {"ReadOnly", BooleanProperty(&TMemo::SetReadOnly)},
                       {"WordWrap", BooleanProperty(&TMemo::SetWordWrap)},
                       {"WantReturns", BooleanProperty(&TMemo::SetWantReturns)},
                       {"WantTabs", BooleanProperty(&TMemo::SetWantTabs)},
                       {"MaxLength", IntegerProperty(&TMemo::SetMaxLength)},
                       {"ScrollBars", EnumProperty(&TMemo::SetScrollBars,
                                                   std::vector<std::pair<const char*, TScrollStyle>>{
                                                       {"ssNone", TScrollStyle::ssNone},
                                                       {"ssHorizontal", TScrollStyle::ssHorizontal},
                                                       {"ssVertical", TScrollStyle::ssVertical},
                                                       {"ssBoth", TScrollStyle::ssBoth}})}}};
    // Like TLabel, it has no tab properties, since its chain skips TWinControl.
    ControlClass Splitter{"TSplitter",
                          &Control,
                          [](TComponent* owner) -> TControl* { return new TSplitter(owner); },
                          {{"MinSize", IntegerProperty(&TSplitter::SetMinSize)},
                           {"AutoSnap", BooleanProperty(&TSplitter::SetAutoSnap)},
                           {"Beveled", BooleanProperty(&TSplitter::SetBeveled)},
                           {"ResizeStyle", EnumProperty(&TSplitter::SetResizeStyle,
                                                        std::vector<std::pair<const char*, TResizeStyle>>{
                                                            {"rsNone", TResizeStyle::rsNone},
                                                            {"rsLine", TResizeStyle::rsLine},
                                                            {"rsUpdate", TResizeStyle::rsUpdate},
                                                            {"rsPattern", TResizeStyle::rsPattern}})}}};
};

const ClassTables& Tables() {
    // Built on the first call to either lookup. The language runs this initialisation once, even
    // when first calls come at the same time.
    static const ClassTables tables;
    return tables;
}

}  // namespace

const ControlClass* FindControlClass(const std::string& name) {
    const ClassTables& t = Tables();
    // A linear search over the six placeable classes only. TControl, TWinControl and TForm are
    // never returned, so a description cannot place them.
    for (const ControlClass* c : {&t.Panel, &t.ListBox, &t.Button, &t.Label, &t.Memo, &t.Splitter})
        if (c->Name == name) return c;
    return nullptr;
}

// The window's class has an empty Create and is reached only here, never by name.
const ControlClass& FormControlClass() { return Tables().Form; }

}  // namespace tk
