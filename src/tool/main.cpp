// Entry of the kestrix executable; the exit status is the tool's result
// (-1 on an error, which the shell sees as 255).
#include "tool/kestrix.h"

int main(int argc, char** argv) { return RunKestrix(argc, argv); }
