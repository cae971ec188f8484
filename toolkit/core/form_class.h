#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/control_class.h"

namespace tk {

class TForm;

// What the form-description reader needs to know of a program's window class: its
// name, its ancestor below TForm (if any), the controls it publishes by name and the
// event handlers it publishes by name. A window class builds one of these once:
//
//     static const TFormClass info = TFormClass("TFrmMain")
//         .Field("Button1", &TFrmMain::Button1)
//         .Handler("Button1Click", &TFrmMain::Button1Click);
class TFormClass {
public:
    using FieldBinder = std::function<bool(TForm& form, TComponent* component)>;
    using HandlerInvoker = std::function<void(TForm& form, TObject* sender)>;

    struct PublishedField {
        std::string Name;
        std::string TypeName;
        FieldBinder Bind;  // Stores the component; false when it is of the wrong class.
    };
    struct PublishedHandler {
        std::string Name;
        HandlerInvoker Invoke;
    };

    explicit TFormClass(std::string name, const TFormClass* ancestor = nullptr)
        : name_(std::move(name)), ancestor_(ancestor) {}

    template <class Form, class Control>
    TFormClass& Field(const char* name, Control* Form::*member) {
        fields_.push_back({name, Control::Class().Name(), [member](TForm& form, TComponent* component) {
                               auto* typed = dynamic_cast<Control*>(component);
                               if (!typed) return false;
                               static_cast<Form&>(form).*member = typed;
                               return true;
                           }});
        return *this;
    }

    template <class Form>
    TFormClass& Handler(const char* name, void (Form::*method)(TObject*)) {
        handlers_.push_back(
            {name, [method](TForm& form, TObject* sender) { (static_cast<Form&>(form).*method)(sender); }});
        return *this;
    }

    const std::string& Name() const { return name_; }
    const TFormClass* Ancestor() const { return ancestor_; }
    const std::vector<PublishedField>& Fields() const { return fields_; }

    // Looks in this class and then in its ancestors.
    const PublishedField* FindField(const std::string& name) const;
    const PublishedHandler* FindHandler(const std::string& name) const;

private:
    std::string name_;
    const TFormClass* ancestor_;
    std::vector<PublishedField> fields_;
    std::vector<PublishedHandler> handlers_;
};

}  // namespace tk
