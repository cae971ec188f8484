#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/control.h"
#include "core/control_class.h"
#include "core/form_class.h"
#include "core/form_reader.h"
#include "core/strings.h"

namespace tk {

// Turns description values into typed property values, raising a reader error at the
// value's line and column when a value does not fit.
class ValueReader {
public:
    ValueReader(const std::string& resource, TForm& form, const TFormClass& formClass)
        : resource_(resource), form_(form), formClass_(formClass) {}

    [[noreturn]] void Fail(const DescriptionValue& at, const std::string& what) const;

    int Integer(const DescriptionValue& value) const;
    bool Boolean(const DescriptionValue& value) const;
    std::string String(const DescriptionValue& value) const;
    std::vector<std::string> Strings(const DescriptionValue& value) const;
    TColor Color(const DescriptionValue& value) const;
    // Binds a handler published by the window class, by name.
    TNotifyEvent Handler(const DescriptionValue& value) const;

    template <class E>
    E Enumeration(const DescriptionValue& value, const std::vector<std::pair<const char*, E>>& names) const {
        if (value.ValueKind == DescriptionValue::Kind::Identifier)
            for (const auto& [name, item] : names)
                if (value.Text == name) return item;
        Fail(value, "expected one of " + Choices(names) + UnknownSuffix(value));
    }

    template <class E>
    unsigned Set(const DescriptionValue& value, const std::vector<std::pair<const char*, E>>& names) const {
        if (value.ValueKind != DescriptionValue::Kind::List) Fail(value, "expected a set such as [" + std::string(names.front().first) + "]");
        unsigned bits = 0;
        for (const DescriptionValue& item : value.Items) bits |= static_cast<unsigned>(Enumeration(item, names));
        return bits;
    }

private:
    template <class E>
    static std::string Choices(const std::vector<std::pair<const char*, E>>& names) {
        std::string list;
        for (const auto& entry : names) list += (list.empty() ? "" : ", ") + std::string(entry.first);
        return list;
    }
    static std::string UnknownSuffix(const DescriptionValue& value);

    const std::string& resource_;
    TForm& form_;
    const TFormClass& formClass_;
};

// The names a description gives the values of an enumeration.
template <class E>
using EnumNames = std::vector<std::pair<const char*, E>>;

// Property setters for the control classes' property tables, each converting the
// description value with `read` and handing it to the control's setter.
template <class C>
C& As(TComponent& target) {
    return static_cast<C&>(target);
}

template <class C>
PropertySetter IntegerProperty(void (C::*set)(int)) {
    return [set](TComponent& t, const DescriptionValue& v, const ValueReader& r) { (As<C>(t).*set)(r.Integer(v)); };
}

template <class C>
PropertySetter BooleanProperty(void (C::*set)(bool)) {
    return [set](TComponent& t, const DescriptionValue& v, const ValueReader& r) { (As<C>(t).*set)(r.Boolean(v)); };
}

template <class C>
PropertySetter StringProperty(void (C::*set)(const std::string&)) {
    return [set](TComponent& t, const DescriptionValue& v, const ValueReader& r) { (As<C>(t).*set)(r.String(v)); };
}

// A list of strings, assigned to the string list the control keeps (a list's items,
// a memo's lines).
template <class C>
PropertySetter StringsProperty(TStrings& (C::*list)()) {
    return [list](TComponent& t, const DescriptionValue& v, const ValueReader& r) {
        (As<C>(t).*list)().Assign(r.Strings(v));
    };
}

template <class C, class E>
PropertySetter EnumProperty(void (C::*set)(E), EnumNames<E> names) {
    return [set, names](TComponent& t, const DescriptionValue& v, const ValueReader& r) {
        (As<C>(t).*set)(r.Enumeration(v, names));
    };
}

template <class C>
PropertySetter EventProperty(TNotifyEvent C::*event) {
    return [event](TComponent& t, const DescriptionValue& v, const ValueReader& r) { As<C>(t).*event = r.Handler(v); };
}

}  // namespace tk
