/*
 * Implements ValueReader's conversions. Each one checks the value's kind, and where there is one
 * its range, before returning. A mismatch goes through Fail, which throws EFormDescriptionError
 * carrying the resource name and the value's line and column. Booleans and named colours are read
 * as enumerations of identifiers. Handler looks a name up in the form class and binds it to the
 * form being read.
 */
#include "core/property_values.h"

#include "core/form.h"

namespace tk {

void ValueReader::Fail(const DescriptionValue& at, const std::string& what) const {
    throw EFormDescriptionError(resource_, at.Line, at.Column, what);
}

std::string ValueReader::UnknownSuffix(const DescriptionValue& value) {
    // Only an identifier has text worth quoting back: a bad boolean `yes` gives "expected one of
    // false, true, not 'yes'", while a number in its place gives just "expected one of false,
    // true".
    if (value.ValueKind == DescriptionValue::Kind::Identifier) return ", not '" + value.Text + "'";
    return "";
}

int ValueReader::Integer(const DescriptionValue& value) const {
    if (value.ValueKind != DescriptionValue::Kind::Integer) Fail(value, "expected a whole number");
    // Values outside -1000000 to 1000000 are refused here, so the cast to int below only ever sees
    // numbers that fit.
    if (value.Integer < -1000000 || value.Integer > 1000000) Fail(value, "the number is out of range");
    return static_cast<int>(value.Integer);
}

bool ValueReader::Boolean(const DescriptionValue& value) const {
    return Enumeration<bool>(value, {{"false", false}, {"true", true}});
}

std::string ValueReader::String(const DescriptionValue& value) const {
    if (value.ValueKind != DescriptionValue::Kind::String) Fail(value, "expected a string in double quotes");
    return value.Text;
}

std::vector<std::string> ValueReader::Strings(const DescriptionValue& value) const {
    if (value.ValueKind != DescriptionValue::Kind::List) Fail(value, "expected a list of strings such as [\"line\"]");
    std::vector<std::string> lines;
    for (const DescriptionValue& item : value.Items) lines.push_back(String(item));
    return lines;
}

TColor ValueReader::Color(const DescriptionValue& value) const {
    if (value.ValueKind == DescriptionValue::Kind::Integer) {
        // An integer colour is a raw number from 0 to 0xFFFFFF and passes through unchanged, so
        // 16777216 or -1 fail. Any other kind of value falls through to the named colours.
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
    const TFormClass::PublishedHandler* handler = formClass_.FindHandler(value.Text);
    if (!handler) Fail(value, "unknown event handler '" + value.Text + "' of class " + formClass_.Name());
    // Fail does not return, so `handler` is non-null from here on.
    TForm* form = &form_;
    TFormClass::HandlerInvoker invoke = handler->Invoke;
    // The closure keeps the form's address and the invoker, not the reader. It therefore stays
    // callable after the reader is gone, for as long as the form lives.
    return [form, invoke](TObject* sender) { invoke(*form, sender); };
}

}  // namespace tk
