#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/form_class.h"

namespace tk {

class TForm;

// The form-description format. A description is one object, the window, written as
// its class and name followed by a block of properties and nested objects:
//
//     # The calendar window.
//     TFrmMain FrmMain {
//       Caption = "Грядолет на декабрь 2011"
//       Left = 322
//       TPanel Panel1 {
//         Align = alLeft
//         Font.Style = [fsBold]
//       }
//     }
//
// Values are integers (`-16`), strings in double quotes (with \" and \\ as escapes),
// identifiers (`alLeft`, `true`, handler names) and bracketed lists of values, used for
// sets (`[fsBold]`) and string lists (`["one", "two"]`). A `#` starts a comment that
// runs to the end of the line. Nested objects become controls owned by the window and
// placed on the object that encloses them.

struct DescriptionValue {
    enum class Kind { Integer, String, Identifier, List };
    Kind ValueKind = Kind::Integer;
    long long Integer = 0;
    std::string Text;  // The string's content or the identifier.
    std::vector<DescriptionValue> Items;
    int Line = 0;
    int Column = 0;
};

struct DescriptionProperty {
    std::string Name;
    DescriptionValue Value;
    int Line = 0;
    int Column = 0;
};

struct DescriptionObject {
    std::string ClassName;
    std::string Name;
    std::vector<DescriptionProperty> Properties;
    std::vector<DescriptionObject> Children;
    int Line = 0;
    int Column = 0;
};

// Reads a description; a syntax error raises EFormDescriptionError naming the resource,
// line and column (columns count characters, from 1).
DescriptionObject ParseFormDescription(std::string_view text, const std::string& resource);

// Reads a description and applies it to `form`, of class `formClass` or of a class
// derived from it: creates the controls, sets every property, binds the published
// fields and handlers (looked up in the form's own class first). Anything it
// does not know (class, property, value, handler, a published control missing from the
// description) raises EFormDescriptionError.
void ApplyFormDescription(TForm& form, const TFormClass& formClass, const std::string& resource,
                          std::string_view text);

}  // namespace tk
