/* Change events of the simulated drives (those listed in QUILLON_SIM_DRIVES):
 * 1 medium inserted, 2 drive unplugged, 3 medium removed. Conventions as in
 * quillon_types.h. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called on the thread that caused the change, outside the drive's lock;
 * drive is the drive's folder (its name). */
typedef void (*QuillonDriveEventSink)(void* context, uint32_t event, const char* drive);

/* Routes the events of every listed simulated drive to sink; a drive routed
 * before and no longer listed stops. Null stops every drive routed before,
 * listed or not. Returns the number of drives routed (with null, stopped).
 * Not to be called from inside a sink. With QUILLON_SIM_CLOCK=virtual
 * in the environment, the first routing also puts the library on virtual
 * time (its sleeps return at once), as the simulated drives' own work is
 * timed: whole jobs on simulated drives then run in seconds. */
uint32_t Quillon_SetSimulatedDriveEvents(QuillonDriveEventSink sink, void* context);

/* Takes in what other processes changed in the routed drives' folders (a
 * disc put in or taken out by quillon-tool); the changes reach the sink as
 * events. Meant for a watcher of the folders' "drive.conf". */
void Quillon_SyncSimulatedDrives(void);

#ifdef __cplusplus
} /* extern "C" */
#endif
