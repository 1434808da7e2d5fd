#include "platform/application.h"

// The process entry on Linux hands over to the program's own entry.
int main() { return ProgramMain(); }
