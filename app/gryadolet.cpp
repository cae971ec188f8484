#include "app/main_module.h"
#include "core/application.h"

// The process entry: the platform starts around the main module and is torn down after
// it. Only the program's name reaches the widget set; no argument changes anything.
int main(int, char** argv) {
    return tk::RunProgram([&] { return tk::CreateNativeWidgetSet(argv[0]); }, GryadoletMainModule);
}
