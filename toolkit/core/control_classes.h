#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/control.h"
#include "core/form_class.h"
#include "core/form_reader.h"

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

using PropertySetter = std::function<void(TComponent& target, const DescriptionValue& value, const ValueReader& read)>;

// A class the descriptions can name: how to make one and which properties it has.
struct ControlClass {
    std::string Name;
    const ControlClass* Base = nullptr;
    std::function<TControl*(TComponent* owner)> Create;  // Empty for the window class.
    std::map<std::string, PropertySetter> Properties;

    // Looks in this class and then in its bases.
    const PropertySetter* FindProperty(const std::string& name) const;
};

// The classes a description may place on a window, by name; nullptr when unknown.
const ControlClass* FindControlClass(const std::string& name);
// The properties of the window object itself.
const ControlClass& FormControlClass();

}  // namespace tk
