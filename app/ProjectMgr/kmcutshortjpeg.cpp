#include "kmcutshortjpeg.h"

#include <QByteArray>
#include <QFile>

// A JPEG whose compressed picture has no end: the file was cut short, and
// the decoder would fill the missing part with grey without a word. Inside
// the compressed data every 0xFF byte is followed by 0x00 or a marker, so
// an end-of-picture marker after the first scan is the real one.
bool IsCutShortJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    auto byte = [&data](int i) { return static_cast<unsigned char>(data[i]); };
    if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    int at = 2;
    // The segments before the first scan carry their lengths (an embedded
    // preview picture, with its own end marker, is skipped whole).
    while (at + 4 <= data.size()) {
        if (byte(at) != 0xFF)
            return false; // not laid out as expected: the decoder judges it
        const unsigned char marker = byte(at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return false; // ends without a scan: no cut to find
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    if (at > data.size())
        return true;
    for (int i = at; i + 1 < data.size(); ++i)
        if (byte(i) == 0xFF && byte(i + 1) == 0xD9)
            return false;
    return true;
}
