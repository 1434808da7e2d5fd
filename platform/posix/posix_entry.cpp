#include "platform/forms.h"

// The process entry on Linux hands over to the program's own entry.
int main() { return ProgramMain(); }
