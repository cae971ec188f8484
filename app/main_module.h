#pragma once

// The program's main module: the steps that start the program and run it until the
// calendar window is closed.
void GryadoletMainModule();
