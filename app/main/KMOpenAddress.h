// Opens a web or "mailto:" address with the desktop's opener.
#pragma once

#include <QString>

// The opener comes from DVDSTUDIO_FILE_OPENER, else "xdg-open"; the address
// goes to it as one argument. An empty address, or an opener that cannot
// start, does nothing visible (the failure is logged). True when started.
bool KMOpenAddress(const QString& address);
