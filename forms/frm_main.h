#pragma once

#include <array>
#include <string>

#include "core/form.h"
#include "core/std_controls.h"

// The calendar window: the days of December 2011 on the left, the advice for the
// selected day on the right, and the "?" button that opens the About window.
class TFrmMain : public tk::TForm {
public:
    explicit TFrmMain(tk::TComponent* owner) : TForm(owner) {}
    const tk::TFormClass* FormClass() const override { return &Class(); }
    // The class's published controls and handlers, for the form-description reader.
    static const tk::TFormClass& Class();

    // Published controls, bound by name when the form description is applied.
    tk::TButton* Button1 = nullptr;
    tk::TLabel* LblContent = nullptr;
    tk::TListBox* ListBoxLeft = nullptr;
    tk::TPanel* Panel1 = nullptr;
    tk::TPanel* Panel2 = nullptr;
    tk::TPanel* Panel3 = nullptr;
    tk::TPanel* Panel4 = nullptr;
    tk::TPanel* Panel5 = nullptr;
    tk::TPanel* Panel6 = nullptr;
    tk::TSplitter* Splitter1 = nullptr;

private:
    // The advice for each day; position i holds day i + 1, which is also the row of
    // the day in ListBoxLeft.
    std::array<std::string, 31> DayDescriptions;

public:
    // Published event handlers, bound by name from the form description.
    void Button1Click(tk::TObject* Sender);
    void FormCreate(tk::TObject* Sender);
    void ListBoxLeftClick(tk::TObject* Sender);
};

extern TFrmMain* FrmMain;
