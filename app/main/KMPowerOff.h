// The power-off after an output, asked of systemd-logind over the system
// bus as any desktop user may (polkit lets the active session's user): the
// machine goes off in two minutes, scheduled by logind, so it outlives the
// program, which quits once logind has agreed.
#pragma once

#include <QString>

#include <functional>

class QObject;

// `done` runs on the GUI thread with an empty text when logind agreed, else
// with its reason; nothing waits for the answer. `context` ends the wait
// when it goes.
void KMSchedulePowerOff(QObject* context, int seconds, std::function<void(const QString& error)> done);
