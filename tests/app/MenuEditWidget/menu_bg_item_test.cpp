// The picture item under menu pages and slides: quarter turns, paths, paint.
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "VKMMenuBGItem.h"

// Checks VKMMenuBGItem without a window: the rotation it keeps, the pixmap it shows, the path it
// reports and what it paints.
class MenuBGItemTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives an angle passed to SetRotation and the rotation GetRotation must then report.
    // The rows require a wrap into 0 to 270 and truncation toward zero to a quarter turn: 100
    // gives 90, and -100 gives -90, which wraps to 270.
    void rotationWrapsToAQuarterTurn_data() {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("rotation");
        QTest::newRow("-90") << -90 << 270;
        QTest::newRow("450") << 450 << 90;
        QTest::newRow("-360") << -360 << 0;
        QTest::newRow("100 truncates") << 100 << 90;
        QTest::newRow("-100 truncates") << -100 << 270;
        QTest::newRow("720") << 720 << 0;
    }
    void rotationWrapsToAQuarterTurn() {
        QFETCH(int, angle);
        QFETCH(int, rotation);
        VKMMenuBGItem item;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        item.SetImage(image);
        item.SetRotation(angle);
        QCOMPARE(item.GetRotation(), rotation);
        // A quarter or three-quarter turn swaps the 40x20 picture's sides: 270 % 180 is 90, so
        // 20x40 is expected, while 0 and 180 leave 40x20.
        const QSize expected = rotation % 180 ? QSize(20, 40) : QSize(40, 20);
        QCOMPARE(item.GetShownPixmap().size(), expected);
    }

    void setImageClearsTheLoadedPathAndABadPathPaintsNothing() {
        QTemporaryDir dir;
        // The name holds a space, a quote and a non-ASCII letter, so loading must cope with all
        // three in the path.
        const QString path = dir.filePath("bg 'ü'.png");
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path));

        VKMMenuBGItem item;
        item.LoadImage(path);
        QCOMPARE(item.GetFilePath(), path);
        QVERIFY(!item.GetShownPixmap().isNull());
        // Giving a picture directly must forget the path of the file loaded before it.
        item.SetImage(image);
        QVERIFY(item.GetFilePath().isEmpty());

        // A path that cannot be read leaves no pixmap at all, rather than the one shown before.
        item.LoadImage(dir.filePath("missing.png"));
        QVERIFY(item.GetShownPixmap().isNull());
        item.SetRect(QRectF(0, 0, 8, 8));
        QImage canvas(8, 8, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        // Paint gets no style option and no widget; the canvas centre must stay white, so nothing
        // was drawn.
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(canvas.pixel(4, 4), QColor(Qt::white).rgb());
    }

    void picturesFillTheRectangleAndClipChildren() {
        QGraphicsScene scene(0, 0, 72, 54);
        auto* item = new VKMMenuBGItem;
        scene.addItem(item);
        item->SetRect(QRectF(0, 0, 72, 54));
        // The 2x1 picture is stretched over 72x54, so its left half comes out red and its right
        // half green; (10, 40) and (50, 40) lie well inside each half.
        QImage image(2, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        item->SetImage(image);
        // The child spans x 60 to 100, past the item's 72-wide rectangle; with clipping, the part
        // beyond 72 is cut, while (65, 5) lies inside both and shows blue over the picture.
        auto* child = scene.addRect(QRectF(60, 0, 40, 10), Qt::NoPen, QBrush(Qt::blue));
        child->setParentItem(item);
        QVERIFY(item->flags() & QGraphicsItem::ItemClipsChildrenToShape);

        QImage out(72, 54, QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter painter(&out);
        scene.render(&painter, QRectF(0, 0, 72, 54), QRectF(0, 0, 72, 54));
        painter.end();
        QCOMPARE(QColor(out.pixel(10, 40)), QColor(Qt::red));
        QCOMPARE(QColor(out.pixel(50, 40)), QColor(Qt::green));
        QCOMPARE(QColor(out.pixel(65, 5)), QColor(Qt::blue));
    }
};

QTEST_MAIN(MenuBGItemTest)
#include "menu_bg_item_test.moc"
