// The box shown when a folder or a page could not be opened, so that a
// desktop without an opener (xdg-utils) does not just stay silent.
#pragma once

#include <QString>

class QWidget;

// Names `what` (a folder or an address) and why: a folder that does not
// exist, or the opener program that did not start.
void VShowOpenFailed(QWidget* parent, const QString& what);
