/*
 * Starts the program: it loads the application icon, creates the calendar and About windows, then
 * runs the event loop until the calendar closes.
 */
#include "app/main_module.h"

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"

void GryadoletMainModule() {
    tk::RequireDerivedFormResource = true;
    tk::Application->Initialize();
    tk::Application->CreateForm(FrmMain);
    tk::Application->CreateForm(FrmAbout);
    tk::Application->Run();
}
