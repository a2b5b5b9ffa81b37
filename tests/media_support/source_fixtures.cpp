/*
 * Generates media for tests with the ffmpeg command-line tool and Qt. RunFfmpeg is the single way
 * out to ffmpeg: each maker builds lavfi inputs and options, and a failure comes back as false
 * with a reason. The truncated-clip and scrambled-VOB makers first write a valid file, then cut or
 * patch its bytes and remove the intermediate.
 */
#include "source_fixtures.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>

namespace sourcefixtures {

bool RunFfmpeg(const QStringList& args, QString* why)
{
    QProcess ffmpeg;
    // Merging stderr into stdout lets readAll() return ffmpeg's error text for `why`.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args);
    // Waits up to five minutes; a timeout, a crash and a nonzero exit all fail alike.
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        if (why)
            *why = "ffmpeg " + args.join(' ') + ": " + QString::fromLocal8Bit(ffmpeg.readAll());
        return false;
    }
    return true;
}

bool MakeColourClip(const QString& path, const ColourClip& spec, QString* why)
{
    const QString seconds = QString::number(spec.seconds);
    QStringList args{"-f", "lavfi", "-i",
                     QString("color=c=%1:size=%2x%3:rate=25:duration=%4")
                         .arg(spec.colour.name(QColor::HexRgb).replace("#", "0x"))
                         .arg(spec.width)
                         .arg(spec.height)
                         .arg(seconds)};
    // Input 0 is the picture, 1 the 440 Hz tone and 2 the 660 Hz tone. The maps below pick them by
    // these indexes.
    if (spec.audioStreams >= 1)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=" + seconds;
    if (spec.audioStreams >= 2)
        args << "-f" << "lavfi" << "-i" << "sine=frequency=660:sample_rate=48000:duration=" + seconds;
    args << "-map" << "0:v";
    if (spec.audioStreams >= 1)
        args << "-map" << "1:a" << "-ac:a:0" << "2";
    if (spec.audioStreams >= 2)
        args << "-map" << "2:a" << "-ac:a:1" << "6" << "-channel_layout:a:1" << "5.1";
    args << "-pix_fmt" << "yuv420p" << "-g" << "12";
    // Only .mp4 and .mkv get explicit codecs; other extensions leave the codec choice to ffmpeg's
    // defaults for that container.
    if (path.endsWith(".mp4") || path.endsWith(".mkv"))
        args << "-c:v" << "mpeg4" << "-q:v" << "3" << "-c:a" << "aac";
    args << path;
    return RunFfmpeg(args, why);
}

bool MakePng(const QString& path, int width, int height, const QColor& colour, QString* why)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (image.save(path, "PNG"))
        return true;
    if (why)
        *why = "cannot write " + path;
    return false;
}

bool MakeTruncatedClip(const QString& path, QString* why)
{
    // Without "faststart" the index is written last; cutting the file in
    // half leaves data that no demuxer can place.
    const QString whole = path + ".whole.mp4";
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "mpeg4", "-pix_fmt",
                    "yuv420p", whole},
                   why))
        return false;
    QFile in(whole);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (why)
            *why = "cannot cut " + path;
        return false;
    }
    // Only the first half of the bytes is written, so the index written at the end of the file is
    // lost.
    out.write(in.read(in.size() / 2));
    in.close();
    QFile::remove(whole);
    return true;
}

bool MakeScrambledVob(const QString& path, QString* why)
{
    const QString plain = path + ".plain.vob";
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001:duration=2", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=2", "-target", "ntsc-dvd", "-f", "vob", plain},
                   why))
        return false;
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why)
            *why = "cannot read " + plain;
        return false;
    }
    QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(plain);
    // Every 2048-byte pack whose PES header follows its 14-byte pack header
    // gets the scrambling-control bits of the PES flags byte set.
    int marked = 0;
    // Walks whole 2048-byte packs; a trailing partial pack is left as it is.
    for (int at = 0; at + 2048 <= bytes.size(); at += 2048) {
        auto* p = reinterpret_cast<unsigned char*>(bytes.data() + at);
        const bool pack = p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA;
        // Offset 14 is where a PES start code follows a 14-byte pack header. Packs with any other
        // layout are skipped.
        const bool pes = p[14] == 0 && p[15] == 0 && p[16] == 1;
        // Stream ids 0xBB, 0xBE and 0xBF are left unmarked.
        if (pack && pes && p[17] != 0xBB && p[17] != 0xBE && p[17] != 0xBF) {
            p[20] |= 0x10;
            ++marked;
        }
    }
    QFile out(path);
    // Finding no pack to mark counts as failure, so the caller never gets an unscrambled file
    // under this name.
    if (marked == 0 || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        if (why)
            *why = "cannot mark the packs of " + path;
        return false;
    }
    return true;
}

bool MakeTone(const QString& path, double seconds, QString* why)
{
    return RunFfmpeg({"-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=44100:duration=" + QString::number(seconds), "-ac", "2", path},
                     why);
}

} // namespace sourcefixtures
