/*
 * Looks up published fields and handlers by name, walking from this class through each ancestor in
 * turn, so the most derived match wins; a name found nowhere yields nullptr.
 */
#include "core/form_class.h"

namespace tk {

const TFormClass::PublishedField* TFormClass::FindField(const std::string& name) const {
    for (const TFormClass* c = this; c; c = c->ancestor_)
        for (const PublishedField& field : c->fields_)
            if (field.Name == name) return &field;
    return nullptr;
}

const TFormClass::PublishedHandler* TFormClass::FindHandler(const std::string& name) const {
    for (const TFormClass* c = this; c; c = c->ancestor_)
        for (const PublishedHandler& handler : c->handlers_)
            if (handler.Name == name) return &handler;
    return nullptr;
}

}  // namespace tk
