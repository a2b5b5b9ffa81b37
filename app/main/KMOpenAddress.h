// Opens a web or "mailto:" address, or a document the program ships, with
// the desktop's opener.
#pragma once

#include <QString>

// The opener comes from DVDSTUDIO_FILE_OPENER, else "xdg-open"; the address
// goes to it as one argument. An empty address does nothing; an opener
// that cannot start is logged and named in a box. True when started.
bool KMOpenAddress(const QString& address);

// An address without a scheme names a file in the program folder
// ("help/index.html#quick-start"): its file URL, with the fragment kept.
// Other addresses stay as they are.
QString KMResolveAddress(const QString& address);
