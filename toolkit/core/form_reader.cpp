/*
 * Applies a parsed form description to a live window: checks the root's class, names the window
 * and sets its properties, then creates each nested object as a control owned by the window and
 * placed on its enclosing object, recursively. Published fields are bound as their controls are
 * created, and once the tree is done every field published by the description's class chain must
 * have been bound. The first problem of any kind throws EFormDescriptionError located at the
 * object or property concerned.
 */
#include "core/form_reader.h"

#include <set>

#include "core/property_values.h"
#include "core/form.h"

namespace tk {

namespace {

class DescriptionApplier {
public:
    DescriptionApplier(TForm& form, const TFormClass& formClass, const std::string& resource)
        : form_(form),
          formClass_(formClass),
          objectClass_(form.FormClass() ? *form.FormClass() : formClass),
          resource_(resource),
          read_(resource, form, objectClass_) {}

    void Apply(const DescriptionObject& root) {
        if (root.ClassName != formClass_.Name())
            Fail(root, "the description is of class " + root.ClassName + ", but the window's class is " +
                           formClass_.Name());
        form_.SetName(root.Name);
        ApplyProperties(form_, TForm::Class(), root);
        for (const DescriptionObject& child : root.Children) CreateControl(form_, child);

        // A field counts as present when any object of its name was bound through objectClass_;
        // the fields checked are those of formClass_ and its ancestors.
        for (const TFormClass* c = &formClass_; c; c = c->Ancestor())
            for (const TFormClass::PublishedField& field : c->Fields())
                if (!bound_.count(field.Name))
                    Fail(root, formClass_.Name() + " publishes " + field.Name + " (" + field.TypeName +
                                   "), but the description has no object of that name");
    }

private:
    [[noreturn]] void Fail(const DescriptionObject& at, const std::string& what) const {
        throw EFormDescriptionError(resource_, at.Line, at.Column, what);
    }

    void ApplyProperties(TComponent& target, const TControlClass& cls, const DescriptionObject& object) {
        // Kept per object, so a property may appear on several objects but only once on each.
        std::set<std::string> seen;
        for (const DescriptionProperty& property : object.Properties) {
            const PropertySetter* setter = cls.FindProperty(property.Name);
            if (!setter)
                throw EFormDescriptionError(resource_, property.Line, property.Column,
                                            "unknown property '" + property.Name + "' of class " + cls.Name());
            if (!seen.insert(property.Name).second)
                throw EFormDescriptionError(resource_, property.Line, property.Column,
                                            "property '" + property.Name + "' is set twice");
            (*setter)(target, property.Value, read_);
        }
    }

    void CreateControl(TWinControl& parent, const DescriptionObject& object) {
        const TControlClass* cls = FindControlClass(object.ClassName);
        if (!cls) Fail(object, "unknown class " + object.ClassName);
        // names_ is shared by every level, so control names must be unique across the whole
        // description and differ from the window's name, not merely among siblings.
        if (object.Name == form_.Name() || !names_.insert(object.Name).second)
            Fail(object, "the name " + object.Name + " is used twice");

        // The form owns every control whatever its depth of nesting; the enclosing object only
        // becomes its parent.
        TControl* control = cls->Create(&form_);
        control->SetName(object.Name);
        control->SetParent(&parent);
        ApplyProperties(*control, *cls, object);

        // Looked up through objectClass_, so a field of the window's own class is found before an
        // ancestor's of the same name; a control of the wrong class fails instead of being stored.
        if (const TFormClass::PublishedField* field = objectClass_.FindField(object.Name)) {
            if (!field->Bind(form_, control))
                Fail(object, formClass_.Name() + "." + field->Name + " is a " + field->TypeName + ", not a " +
                                 object.ClassName);
            bound_.insert(field->Name);
        }

        // Only an object that has children needs to be a TWinControl; a leaf of any control class
        // passes.
        if (object.Children.empty()) return;
        auto* container = dynamic_cast<TWinControl*>(control);
        if (!container) Fail(object.Children.front(), "a " + object.ClassName + " cannot hold controls");
        for (const DescriptionObject& child : object.Children) CreateControl(*container, child);
    }

    TForm& form_;
    // The class whose description this is, and the window's own class, which may derive
    // from it: handlers and controls are looked up by name in the window's own class
    // first, so that a derived class can take over an ancestor's handler.
    const TFormClass& formClass_;
    const TFormClass& objectClass_;
    const std::string& resource_;
    ValueReader read_;
    std::set<std::string> names_;
    std::set<std::string> bound_;
};

}  // namespace

// Parsing completes before anything is applied, so a syntax error leaves the form untouched, while
// an error during applying can come after some controls were already created.
void ApplyFormDescription(TForm& form, const TFormClass& formClass, const std::string& resource,
                          std::string_view text) {
    DescriptionObject root = ParseFormDescription(text, resource);
    DescriptionApplier(form, formClass, resource).Apply(root);
}

}  // namespace tk
