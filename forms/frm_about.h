#pragma once

#include "core/form.h"
#include "core/std_controls.h"

// The About window: title, version, the history of versions and the web site, which
// opens in the browser when clicked. It is shown modally by the calendar window.
class TFrmAbout : public tk::TForm {
public:
    explicit TFrmAbout(tk::TComponent* owner) : TForm(owner) {}
    const tk::TFormClass* FormClass() const override { return &Class(); }
    // The class's published controls and handlers, for the form-description reader.
    static const tk::TFormClass& Class();

    // Published controls, bound by name when the form description is applied.
    tk::TButton* Button1 = nullptr;
    tk::TLabel* Label1 = nullptr;
    tk::TLabel* Label2 = nullptr;
    tk::TLabel* Label3 = nullptr;
    tk::TMemo* Memo1 = nullptr;

    // Published event handlers, bound by name from the form description.
    void Button1Click(tk::TObject* Sender);
    void Label3Click(tk::TObject* Sender);
};

extern TFrmAbout* FrmAbout;
