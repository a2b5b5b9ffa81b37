/* Compiled for a 32-bit target only: the header's assertions of the record
 * layout fire there. */
#include "dvdpattern.h"

_Static_assert(sizeof(void*) == 4, "built for a 32-bit target");
