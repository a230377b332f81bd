// The main application. The console build (mzr400adbg) keeps script output
// and error texts on its console; the windowed build shows them on screen.

#include "shell/main_application.h"

#ifndef TAVIK_CONSOLE_BUILD
#define TAVIK_CONSOLE_BUILD 0
#endif

int main(int argc, char** argv) { return tavik::RunMainProgram(argc, argv, TAVIK_CONSOLE_BUILD != 0); }
