/*
 * Keeps a registry, keyed by name, of the control classes that can be placed, and finds a property
 * setter by walking a class's chain of bases. Only the constructor that takes a creator adds the
 * object to the registry. The destructor removes it, and FindControlClass reads it.
 */
#include "core/control_class.h"

#include <utility>

namespace tk {

namespace {

// Made on first use, as the classes register themselves while the program starts.
std::map<std::string, const TControlClass*>& PlaceableClasses() {
    static std::map<std::string, const TControlClass*> classes;
    return classes;
}

}  // namespace

TControlClass::TControlClass(std::string name, const TControlClass* base, PropertyTable properties)
    : name_(std::move(name)), base_(base), properties_(std::move(properties)) {}

TControlClass::TControlClass(std::string name, const TControlClass* base, Creator create, PropertyTable properties)
    : name_(std::move(name)), base_(base), create_(std::move(create)), properties_(std::move(properties)) {
    PlaceableClasses()[name_] = this;
}

TControlClass::~TControlClass() {
    auto found = PlaceableClasses().find(name_);
    // A later class of the same name replaces the earlier entry. Checking the pointer keeps the
    // earlier class's destruction from erasing the newer entry.
    if (found != PlaceableClasses().end() && found->second == this) PlaceableClasses().erase(found);
}

const PropertySetter* TControlClass::FindProperty(const std::string& name) const {
    // The nearest class wins, so a derived class's setter hides a base setter of the same name.
    for (const TControlClass* c = this; c; c = c->base_) {
        auto found = c->properties_.find(name);
        if (found != c->properties_.end()) return &found->second;
    }
    return nullptr;
}

const TControlClass* FindControlClass(const std::string& name) {
    auto found = PlaceableClasses().find(name);
    return found == PlaceableClasses().end() ? nullptr : found->second;
}

}  // namespace tk
