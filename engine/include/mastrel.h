// The engine library's one export. A loader (the media manager) calls
// CreateMastrel with its manager object and an interface name and gets the
// creator object, through which every other engine object is reached.
#pragma once

#if defined(MASTREL_BUILD)
#define MASTREL_API extern "C" __attribute__((visibility("default")))
#else
#define MASTREL_API extern "C"
#endif

class IMastrel;

// Returns null for an unknown name, after reporting 10021008 "War: Unknow
// Mastrel Interface" to the calling thread's pending error.
MASTREL_API IMastrel* CreateMastrel(void* manager, const char* interfaceName);

typedef IMastrel* (*CreateMastrelFunc)(void* manager, const char* interfaceName);
