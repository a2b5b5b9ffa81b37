// A slide's caption dragged with the mouse through the X server, and the
// canvas as the server shows it: a caption of two lines, the second with
// Japanese from a taller fallback font, pulled past the picture's bottom
// corner stops with every line on the picture.
#include "VKMPicEditWidget.h"
#include "VKMSimplePicEditItem.h"
#include "XServerInput.h"
#include "ckmpicitem.h"
#include "slideshow_support.h"

#include <QScreen>
#include <QtTest>

#include <memory>

using namespace slideshowtests;

class ScreenCaptionTest : public QObject {
    Q_OBJECT
private slots:
    void aTwoLineCaptionDraggedToTheCornerStaysWhole()
    {
        XServerInput input;
        QString why;
        QVERIFY2(input.Open(&why), qPrintable(why));
        Project project({{"blue", 0xFF2040C0u, 400, 300}});
        QVERIFY(project.group);
        std::unique_ptr<CKMPicGroupItem> copy(project.group->Clone());
        CKMPicItem* picture = copy->GetPicture(0);
        picture->SetTextColor(Qt::white);
        VKMPicEditWidget canvas;
        QVERIFY(ShowCaption(canvas, picture, QString::fromUtf8("First line\n日本語のgjpqy"), 40, true));
        VKMSimplePicEditItem* caption = canvas.GetCaptionItem();
        const QPoint grip = canvas.mapFromScene(caption->mapToScene(QPointF(6, 6)));
        QVERIFY(input.Drag(canvas.viewport(), grip, QPoint(canvas.width() - 2, canvas.height() - 2)));

        const QRect image = picture->GetImageRect();
        const QSize box = caption->boundingRect().toAlignedRect().size();
        QTRY_COMPARE(int(picture->GetTextY()), image.height() - box.height());
        QCOMPARE(int(picture->GetTextX()), image.width() - box.width());
        QVERIFY(picture->CaptionInsidePicture());

        // On the screen: white letters down to the picture's bottom, over
        // both lines' height, none below the picture.
        QTest::qWait(200);
        const QImage shown = canvas.screen()->grabWindow(canvas.viewport()->winId()).toImage();
        const QRect onView = canvas.mapFromScene(caption->sceneBoundingRect()).boundingRect();
        const QRect pictureOnView = canvas.mapFromScene(QRectF(image)).boundingRect();
        int top = -1, bottom = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
        QVERIFY(top >= 0);
        QVERIFY2(bottom - top > onView.height() * 3 / 5,
                 qPrintable(QString("letters over rows %1-%2 of a caption %3 high").arg(top).arg(bottom).arg(onView.height())));
        QVERIFY(bottom <= pictureOnView.bottom() + 1);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScreenCaptionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_caption_test.moc"
