/*
 * Describes the About window's published controls and handlers to the form-description reader, and
 * implements the two handlers it names: the button closes the window, and a click on Label3 asks
 * the shell to open the web site address with the desktop window as owner.
 */
#include "forms/frm_about.h"

#include "core/shell.h"
#include "forms/web_site.h"

TFrmAbout* FrmAbout = nullptr;

const tk::TFormClass& TFrmAbout::Class() {
    // Built once, on the first call, and shared by every instance, since FormClass returns its
    // address.
    static const tk::TFormClass info = tk::TFormClass("TFrmAbout")
                                           .Field("Button1", &TFrmAbout::Button1)
                                           .Field("Label1", &TFrmAbout::Label1)
                                           .Field("Label2", &TFrmAbout::Label2)
                                           .Field("Label3", &TFrmAbout::Label3)
                                           .Field("Memo1", &TFrmAbout::Memo1)
                                           .Handler("Button1Click", &TFrmAbout::Button1Click)
                                           .Handler("Label3Click", &TFrmAbout::Label3Click);
    return info;
}

void TFrmAbout::Button1Click(tk::TObject*) { Close(); }

void TFrmAbout::Label3Click(tk::TObject*) {
    // Whether the desktop could open the address is the desktop's matter: the window
    // says nothing either way.
    tk::ShellExecuteA(tk::GetDesktopWindow(), "open", kWebSiteAddress, nullptr, nullptr, tk::SW_SHOWNORMAL);
}
