#include "ckmstandin.h"

#include "ckmitemtempfile.h"
#include "ckmmenuthumbnail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <mutex>

QString CKMStandIn::PictureFor(const QString& file)
{
    // Titles are built on more than one thread.
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<CKMItemTempFile>> written;
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<CKMItemTempFile>& picture = written[file];
    if (picture)
        return picture->Path();
    picture = std::make_unique<CKMItemTempFile>(".png");
    QImage black(720, 480, QImage::Format_RGB32);
    black.fill(Qt::black);
    CKMMenuThumbnail::MarkUnreadable(&black, QCoreApplication::translate("CKMMenuItem", "Unreadable"));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The file's name just above the band, the middle left black.
        QPainter painter(&black);
        QFont font = painter.font();
        font.setPixelSize(26);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(20, 250, 680, 60), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(QFileInfo(file).fileName(), Qt::ElideMiddle, 680));
    }
    black.save(picture->Path(), "PNG");
    return picture->Path();
}
