// Registers the program's own types that travel through queued signals
// (a queued argument of an unregistered type is dropped). Safe to call from
// any thread, any number of times; the work is done once.
#pragma once

void KMRegisterMetaTypes();
