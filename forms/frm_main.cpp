/*
 * Fills the calendar window when it is created and keeps the advice label in step with the chosen
 * day. FormCreate copies the day texts into DayDescriptions and adds the rows "1" to "31", so list
 * row i and array position i name the same day. ListBoxLeftClick turns the list's selected row
 * into the text it shows, and Button1Click shows the shared About window modally. The table from
 * Class lets the form-description reader bind the controls and these handlers by name.
 */
#include "forms/frm_main.h"

#include "forms/day_texts.h"
#include "forms/frm_about.h"

TFrmMain* FrmMain = nullptr;

const tk::TFormClass& TFrmMain::Class() {
    static const tk::TFormClass info = tk::TFormClass("TFrmMain")
                                           .Field("Button1", &TFrmMain::Button1)
                                           .Field("LblContent", &TFrmMain::LblContent)
                                           .Field("ListBoxLeft", &TFrmMain::ListBoxLeft)
                                           .Field("Panel1", &TFrmMain::Panel1)
                                           .Field("Panel2", &TFrmMain::Panel2)
                                           .Field("Panel3", &TFrmMain::Panel3)
                                           .Field("Panel4", &TFrmMain::Panel4)
                                           .Field("Panel5", &TFrmMain::Panel5)
                                           .Field("Panel6", &TFrmMain::Panel6)
                                           .Field("Splitter1", &TFrmMain::Splitter1)
                                           .Handler("Button1Click", &TFrmMain::Button1Click)
                                           .Handler("FormCreate", &TFrmMain::FormCreate)
                                           .Handler("ListBoxLeftClick", &TFrmMain::ListBoxLeftClick);
    return info;
}

void TFrmMain::FormCreate(tk::TObject*) {
    // kDayTexts needs at least 31 entries, since position runs up to 30.
    for (size_t position = 0; position < DayDescriptions.size(); ++position)
        DayDescriptions[position] = kDayTexts[position];
    for (size_t position = 0; position < DayDescriptions.size(); ++position)
        ListBoxLeft->Items().Add(std::to_string(position + 1));
    LblContent->SetCaption(DayDescriptions[0]);
}

void TFrmMain::ListBoxLeftClick(tk::TObject*) {
    int index = ListBoxLeft->ItemIndex();
    // An index of -1 means no row is selected; the label then keeps its text.
    if (index == -1) return;
    LblContent->SetCaption(DayDescriptions[static_cast<size_t>(index)]);
}

void TFrmMain::Button1Click(tk::TObject*) {
    // The About window always closes with the same result, so there is nothing to read.
    FrmAbout->ShowModal();
}
