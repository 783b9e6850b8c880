// The composition root: the host runs the program's entry on a virtual PC.

#include "host/run.h"
#include "shell/startup.h"

int main(int argc, char** argv) { return host::Run(argc, argv, &KivoPlayMain); }
