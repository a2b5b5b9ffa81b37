// Takes each file given as music, as the slideshow and menu music dialogs
// do, and prints how long that took, the length taken or the refusal.
#include "base_exception.h"
#include "cbasetime.h"
#include "ckmmusicplayitem.h"
#include "dravik.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: music-length-bench FILE...\n");
        return 2;
    }
    const QString programFolder = QCoreApplication::applicationDirPath() + "/";
    IAVManager* media = CreateAVManager(programFolder.toUtf8().constData(), 0);
    if (!media) {
        fprintf(stderr, "music-length-bench: no media manager\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        CKMMusicPlayItem music;
        music.SetAVManager(media);
        QElapsedTimer clock;
        clock.start();
        const bool taken = music.SetFile(QString::fromLocal8Bit(argv[i]));
        const qint64 ms = clock.elapsed();
        if (taken)
            printf("%s\t%lld ms\ttaken at %.2f s\n", argv[i], static_cast<long long>(ms),
                   music.GetDuration()->GetSeconds());
        else
            printf("%s\t%lld ms\trefused: %s\n", argv[i], static_cast<long long>(ms),
                   GetKalvoException()->GetMessage());
    }
    media->Release();
    return 0;
}
