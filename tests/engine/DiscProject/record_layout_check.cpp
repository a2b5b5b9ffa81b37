// Compiled for a 32-bit target only: the header's assertions of the record
// layout fire there.
#include "disc_project.h"

static_assert(sizeof(void*) == 4, "built for a 32-bit target");
