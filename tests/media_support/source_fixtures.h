// Media made on demand for the source panel's tests and benchmark, with
// Debian's ffmpeg and Qt only (no test framework), so Qt tests and tools
// can use them. Each returns false with the reason in `why`.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace sourcefixtures {

// Runs Debian's ffmpeg quietly with `args`, overwriting its output.
bool RunFfmpeg(const QStringList& args, QString* why);

struct ColourClip {
    QColor colour = Qt::red;
    double seconds = 4.5;
    int width = 320;
    int height = 240;
    // Audio streams: 0 none, 1 one stereo stream, 2 a stereo and a 5.1 stream.
    int audioStreams = 1;
};

// A clip of one plain colour (the extension picks the container).
bool MakeColourClip(const QString& path, const ColourClip& spec, QString* why);
// A PNG of one colour.
bool MakePng(const QString& path, int width, int height, const QColor& colour, QString* why);
// An MP4 cut off before its index: the file exists but cannot be opened.
bool MakeTruncatedClip(const QString& path, QString* why);
// A DVD program stream whose packs carry PES scrambling bits, as a
// copy-protected disc file does.
bool MakeScrambledVob(const QString& path, QString* why);
// A sine tone.
bool MakeTone(const QString& path, double seconds, QString* why);

} // namespace sourcefixtures
