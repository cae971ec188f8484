// The form-description reader on arbitrary bytes. Whatever the input, reading it must
// either succeed or raise EFormDescriptionError; any other exception, a crash, a
// sanitizer report or a hang is a fault of the reader. libFuzzer calls the entry point
// below; where clang is missing, mutation_driver.cpp calls it in a loop of its own.
//
// Each input is read twice: by ParseFormDescription alone, and applied with
// ApplyFormDescription to a small window class of this file, which builds controls,
// sets their properties and binds fields and handlers, so that every step of the reader
// sees the input.

#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/form.h"
#include "core/form_reader.h"
#include "core/std_controls.h"

namespace {

const std::string kResource = "FUZZFORM";

// The window the descriptions are applied to. Its class takes the name the description
// gives, so that the program's own descriptions, which name their own classes, are
// applied whole and not turned away at their first line. It publishes the one control
// both of the program's windows have and the handler names their descriptions use.
class TFuzzForm : public tk::TForm {
public:
    explicit TFuzzForm(const std::string& className)
        : TForm(nullptr),
          info_(tk::TFormClass(className)
                    .Field("Button1", &TFuzzForm::Button1)
                    .Handler("Button1Click", &TFuzzForm::Handle)
                    .Handler("FormCreate", &TFuzzForm::Handle)
                    .Handler("ListBoxLeftClick", &TFuzzForm::Handle)
                    .Handler("Label3Click", &TFuzzForm::Handle)
                    .Handler("Clicked", &TFuzzForm::Handle)) {}

    const tk::TFormClass* FormClass() const override { return &info_; }

    tk::TButton* Button1 = nullptr;
    int handled = 0;
    void Handle(tk::TObject*) { ++handled; }

private:
    tk::TFormClass info_;
};

[[noreturn]] void Fault(std::string_view input, const std::string& what) {
    std::fprintf(stderr, "form reader fault: %s\ninput (%zu bytes): \"", what.c_str(), input.size());
    for (unsigned char c : input) {
        if (c == '\\' || c == '"')
            std::fprintf(stderr, "\\%c", c);
        else if (c >= 0x20 && c < 0x7F)
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02X", c);
    }
    std::fputs("\"\n", stderr);
    std::abort();
}

// An error must say where it is, in the reader's own format: RESOURCE:line:column.
void CheckError(std::string_view input, const tk::EFormDescriptionError& error) {
    std::string prefix = kResource + ":" + std::to_string(error.Line()) + ":" + std::to_string(error.Column()) + ": ";
    if (error.Resource() != kResource || error.Line() < 1 || error.Column() < 1 ||
        std::string_view(error.what()).substr(0, prefix.size()) != prefix)
        Fault(input, std::string("an error without a proper place: ") + error.what());
}

// The readable name of an exception's type.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

size_t CountObjects(const tk::DescriptionObject& object) {
    size_t count = 1;
    for (const tk::DescriptionObject& child : object.Children) count += CountObjects(child);
    return count;
}

void ReadAndApply(std::string_view input) {
    // Parsing alone.
    std::string className = "TFuzzForm";
    std::string parseError;
    size_t objects = 0;
    try {
        tk::DescriptionObject root = tk::ParseFormDescription(input, kResource);
        className = root.ClassName;
        objects = CountObjects(root);
    } catch (const tk::EFormDescriptionError& error) {
        CheckError(input, error);
        parseError = error.what();
    }

    // Applying. It parses first, so it must fail exactly where parsing alone failed.
    TFuzzForm form(className);
    try {
        tk::ApplyFormDescription(form, *form.FormClass(), kResource, input);
    } catch (const tk::EFormDescriptionError& error) {
        CheckError(input, error);
        if (!parseError.empty() && parseError != error.what())
            Fault(input, "applying failed with \"" + std::string(error.what()) + "\", parsing alone with \"" +
                             parseError + "\"");
        return;
    }
    if (!parseError.empty()) Fault(input, "applying accepted what parsing alone refused: " + parseError);

    // An applied description made one control for each nested object, bound the one
    // published field to the control of that name, and left a window that lays out and
    // takes clicks.
    if (form.Components().size() != objects - 1)
        Fault(input, "the window owns " + std::to_string(form.Components().size()) + " controls for " +
                         std::to_string(objects - 1) + " nested objects");
    if (!form.Button1 || form.FindComponent("Button1") != form.Button1)
        Fault(input, "the published field Button1 is not bound to the control of that name");
    form.Realign();
    for (tk::TComponent* component : form.Components())
        if (auto* control = dynamic_cast<tk::TControl*>(component)) control->Click();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        ReadAndApply(input);
    } catch (const tk::EFormDescriptionError& error) {
        // Every error is caught where it is raised above; one that gets here escaped
        // from the checks after a successful apply.
        Fault(input, std::string("EFormDescriptionError after the description was applied: ") + error.what());
    } catch (const std::exception& error) {
        Fault(input, std::string("an exception of type ") + TypeName(typeid(error)) + " instead of EFormDescriptionError: " +
                         error.what());
    } catch (...) {
        Fault(input, "an exception that is not a std::exception");
    }
    return 0;
}
