// Reading a picture file as it is meant to be seen: a phone's photo stored
// on its side with an orientation tag stands upright, as the disc shows it.
#pragma once

#include <QImage>
#include <QString>

// The picture turned as its orientation tag says; null when unreadable.
QImage KMLoadUpright(const QString& path);
