#pragma once

#include <functional>
#include <map>
#include <string>

namespace tk {

class TComponent;
class TControl;
struct DescriptionValue;
class ValueReader;

// Sets one property of `target` from a description value, which `read` converts.
using PropertySetter = std::function<void(TComponent& target, const DescriptionValue& value, const ValueReader& read)>;

// What the form-description reader knows of a control class: its name, the class it
// derives from, the properties a description may set on it and, for a class that a
// description may place on a window, how to make one. Each control class builds its
// own beside its code and names its base class's, so the properties are looked up
// along the same line as the class's members are inherited:
//
//     const TControlClass kPanelClass("TPanel", &TWinControl::Class(), MakeControl<TPanel>,
//                                     {{"BevelWidth", IntegerProperty(&TPanel::SetBevelWidth)}});
//
// A class that can be placed is known to the reader from the moment its information is
// made, so a placeable class makes it once, at start-up, in the file that defines it.
class TControlClass {
public:
    using Creator = std::function<TControl*(TComponent* owner)>;
    using PropertyTable = std::map<std::string, PropertySetter>;

    // A class that only lends its properties to the classes derived from it.
    TControlClass(std::string name, const TControlClass* base, PropertyTable properties);
    // A class that a description may place on a window, made by `create`; from now on
    // FindControlClass finds it by its name.
    TControlClass(std::string name, const TControlClass* base, Creator create, PropertyTable properties);
    ~TControlClass();

    // The reader keeps pointers to the registered information.
    TControlClass(const TControlClass&) = delete;
    TControlClass& operator=(const TControlClass&) = delete;

    const std::string& Name() const { return name_; }
    const TControlClass* Base() const { return base_; }
    // Makes a control of the class, owned by `owner`; nullptr where the class cannot be
    // placed by a description.
    TControl* Create(TComponent* owner) const { return create_ ? create_(owner) : nullptr; }

    // Looks in this class and then in its bases.
    const PropertySetter* FindProperty(const std::string& name) const;

private:
    std::string name_;
    const TControlClass* base_;
    Creator create_;
    PropertyTable properties_;
};

// Makes a control of class C for a description.
template <class C>
TControl* MakeControl(TComponent* owner) {
    return new C(owner);
}

// The classes a description may place on a window, by name; nullptr when unknown.
const TControlClass* FindControlClass(const std::string& name);

}  // namespace tk
