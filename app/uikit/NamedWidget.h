// Gives a widget or layout the object name that the skin's style sheet and
// the tests address, and hands it back.
#pragma once

#include <QLatin1String>

template <typename W>
W* Named(W* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
