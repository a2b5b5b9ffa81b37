// The canvas's parts on their own: picture item drags and masks, text item
// band and Delete, the tool bar's poll and ratio button, the font panel.
#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionGraphicsItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include "ckmmenutext.h"
#include "KMFindItemByTitleName.h"
#include "VKMFontDlg.h"
#include "colorlisteditor.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VMenuEditToolBar.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"

namespace {
QString SavePicture(const QString& path, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// A view showing the scene 1:1 from its origin, so scene points are
// viewport points.
struct PlainView {
    // The scene rectangle equals the view size, so with no frame, no scroll bars and top-left
    // alignment the view's identity transform maps scene (x, y) straight to viewport (x, y).
    QGraphicsScene scene{0, 0, 400, 300};
    QGraphicsView view{&scene};
    PlainView()
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(400, 300);
        view.show();
    }
    QPoint At(const QPointF& scenePoint) const { return view.mapFromScene(scenePoint); }
    // Presses at from, sends steps move events evenly spaced along the line with the left button
    // held, then releases at to; with 4 steps a travel of (40, 5) passes through (10, 1.25), (20,
    // 2.5), (30, 3.75) and (40, 5).
    void Drag(const QPointF& from, const QPointF& to, int steps = 4)
    {
        QWidget* vp = view.viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, At(from));
        for (int i = 1; i <= steps; ++i) {
            const QPointF p = from + (to - from) * (double(i) / steps);
            // The event's own button is NoButton, because a move changes no button, while the
            // buttons argument reports the left button held, which is what drag handling reads
            // during a move.
            QMouseEvent move(QEvent::MouseMove, At(p), vp->mapToGlobal(At(p)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, At(to));
    }
};
} // namespace

class MenuCanvasItemsTest : public QObject {
    Q_OBJECT
private slots:
    // A thumbnail area laid out before its title has a picture reads no
    // file (and so logs nothing).
    void thumbnailWithoutAPictureReadsNothing()
    {
        // Static so that the capture-less lambda below, which converts to a plain QtMessageHandler
        // function pointer, can still reach the list.
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
        {
            // The inner block destroys the item before the old handler is restored, so anything
            // logged while the item is torn down is captured too.
            VKMMenuPicItem item;
            item.SetRect(QRectF(0, 0, 100, 50));
            item.SetThumbnailCanvas(QSize(100, 50));
            // An empty path is the case under test: a thumbnail area with no picture assigned yet.
            item.SetThumbnailPath(QString());
            item.ReloadThumbnail();
        }
        // Restored before the check, so a failing QVERIFY2 does not leave the capturing handler
        // installed for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }
    // Each row gives the corner handle dragged, the mouse travel, and the rectangle and position
    // the item should propose. The larger of the two sizes the travel suggests wins and the other
    // side follows 2:1. For example, top-right with (2, -30) suggests 102 wide or 80 high; 80 high
    // at 2:1 is 160 wide, the larger, so 160 x 80 is proposed.
    void cornerDragsProposeSizesAtTheTemplateAspect_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPointF>("travel");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("position");
        // The item: 100 x 50 at (100, 100), template aspect 2:1.
        QTest::newRow("bottom-right grows 40 wide at 2:1")
            << int(VKMMenuPicItem::DragBottomRight) << QPointF(40, 5) << QRectF(0, 0, 140, 70) << QPointF(100, 100);
        // 100 - 20 gives 120 wide and so 60 high; the fixed bottom-right corner (200, 150) puts
        // the new top-left at (200 - 120, 150 - 60) = (80, 90).
        QTest::newRow("top-left keeps the bottom-right corner")
            << int(VKMMenuPicItem::DragTopLeft) << QPointF(-20, -4) << QRectF(0, 0, 120, 60) << QPointF(80, 90);
        // The bottom-left corner (100, 150) stays put, so the top moves up to 150 - 80 = 70.
        QTest::newRow("top-right keeps the bottom-left corner")
            << int(VKMMenuPicItem::DragTopRight) << QPointF(2, -30) << QRectF(0, 0, 160, 80) << QPointF(100, 70);
        // A travel of -10 gives 110 wide and 55 high; the top-right corner (200, 100) stays, so x
        // becomes 200 - 110 = 90.
        QTest::newRow("bottom-left keeps the top-right corner")
            << int(VKMMenuPicItem::DragBottomLeft) << QPointF(-10, 0) << QRectF(0, 0, 110, 55) << QPointF(90, 100);
        // Travel past the opposite corner would give negative sides; the expected proposal is held
        // at 10 on each side rather than kept at 2:1.
        QTest::newRow("never below 10 pixels")
            << int(VKMMenuPicItem::DragBottomRight) << QPointF(-200, -200) << QRectF(0, 0, 10, 10)
            << QPointF(100, 100);
    }
    void cornerDragsProposeSizesAtTheTemplateAspect()
    {
        QFETCH(int, corner);
        QFETCH(QPointF, travel);
        QFETCH(QRectF, rect);
        QFETCH(QPointF, position);
        PlainView v;
        auto* item = new VKMMenuPicItem;
        v.scene.addItem(item);
        item->SetRect(QRectF(0, 0, 100, 50));
        item->setPos(100, 100);
        item->SetAspectRatio(2.0);
        // Selection must come first because handles can only be grabbed on a selected item. The
        // handle centre is then mapped to scene points, which PlainView makes equal to viewport
        // points.
        item->setSelected(true);
        QSignalSpy resized(item, &VKMMenuPicItem::signal_ItemDragResized);
        QSignalSpy moved(item, &VKMMenuPicItem::signal_ItemMoved);
        const QPointF handle = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragMode(corner)).center());
        v.Drag(handle, handle + travel);
        QVERIFY(!resized.isEmpty());
        QCOMPARE(resized.last().at(0).toRectF(), rect);
        QCOMPARE(resized.last().at(1).toPointF(), position);
        // The item only proposes: the canvas decides.
        QCOMPARE(item->pos(), QPointF(100, 100));
        QCOMPARE(item->GetRect(), QRectF(0, 0, 100, 50));
        // No signal_ItemMoved either, so a drag that starts on a corner handle is never also
        // reported as a move.
        QVERIFY(moved.isEmpty());
    }

    // A selected picture paints its frame and corner handles only inside
    // its bounding rectangle, at any magnification: the view repaints no
    // more than that when the item is moved, resized or let go, and any
    // handle drawn past it would stay on the canvas.
    void theHandlesLieInsideWhatTheItemRepaints_data()
    {
        // The painter is scaled the way a zoomed view would scale it, so handles are checked
        // below, at and above one view pixel per scene unit.
        QTest::addColumn<double>("scale");
        QTest::newRow("half") << 0.5;
        QTest::newRow("page size") << 1.0;
        QTest::newRow("three times") << 3.0;
    }
    void theHandlesLieInsideWhatTheItemRepaints()
    {
        QFETCH(double, scale);
        QGraphicsScene scene(0, 0, 400, 300);
        auto* item = new VKMMenuPicItem;
        scene.addItem(item);
        item->SetRect(QRectF(0, 0, 100, 50));
        item->setPos(100, 100);
        item->setSelected(true);
        // The scene's size in view pixels: 200 x 150 at 0.5 and 1200 x 900 at 3.0.
        const QSize size = (QSizeF(400, 300) * scale).toSize();
        QImage painted(size, QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            // A default style option is enough, since paint is called directly with no view widget
            // behind it.
            QStyleOptionGraphicsItem option;
            painter.scale(scale, scale);
            // Item painting is in item coordinates; translating by pos() places it where the scene
            // would, so the result can be compared with sceneBoundingRect() mapped by the same
            // scale.
            painter.translate(item->pos());
            item->paint(&painter, &option, nullptr);
        }
        // What a view repaints for the item: its bounding rectangle on the
        // view, widened by the two pixels a view adds against antialiasing.
        const QRect repainted = QTransform::fromScale(scale, scale)
                                    .mapRect(item->sceneBoundingRect())
                                    .toAlignedRect()
                                    .adjusted(-2, -2, 2, 2);
        // Counts every non-transparent pixel that falls outside the repaint area; the failure
        // message gives that count and the area.
        int outside = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (qAlpha(painted.pixel(x, y)) > 0 && !repainted.contains(x, y))
                    ++outside;
        QVERIFY2(outside == 0, qPrintable(QString("%1 pixels painted outside %2,%3 %4x%5")
                                              .arg(outside)
                                              .arg(repainted.x())
                                              .arg(repainted.y())
                                              .arg(repainted.width())
                                              .arg(repainted.height())));
    }

    // A drag of only (4, 3) from the bottom-right handle must propose no resize. A press inside
    // the picture, away from the handles, then moves the item itself.
    void aShortCornerDragProposesNothingAndTheInsideMoves()
    {
        PlainView v;
        auto* item = new VKMMenuPicItem;
        v.scene.addItem(item);
        item->SetRect(QRectF(0, 0, 100, 50));
        item->setPos(100, 100);
        item->setSelected(true);
        QSignalSpy resized(item, &VKMMenuPicItem::signal_ItemDragResized);
        const QPointF handle = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragBottomRight).center());
        v.Drag(handle, handle + QPointF(4, 3));
        QVERIFY(resized.isEmpty());
        QSignalSpy moved(item, &VKMMenuPicItem::signal_ItemMoved);
        // Starts at (150, 125), the centre of the 100 x 50 item at (100, 100), and travels (20,
        // 10); the item ends at (120, 110) and reports signal_ItemMoved, still with no resize
        // proposal.
        v.Drag(QPointF(150, 125), QPointF(170, 135));
        QCOMPARE(item->pos(), QPointF(120, 110));
        QVERIFY(!moved.isEmpty());
        QVERIFY(resized.isEmpty());
    }

    void theThumbnailShowsOnlyWhereTheMaskIsOpaque()
    {
        QTemporaryDir dir;
        // The base picture is green and the still blue, so each checked pixel shows which of the
        // two the mask let through.
        const QString base = SavePicture(dir.filePath("frame.png"), QSize(40, 40), Qt::green);
        const QString still = SavePicture(dir.filePath("still.png"), QSize(80, 60), Qt::blue);
        // The mask is 20 x 20 with only its left 10 columns opaque; the checks at y 20, past the
        // mask's own rows, expect it spread over the whole 40 x 40 area.
        QImage mask(20, 20, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.fillRect(0, 0, 10, 20, Qt::white); // the left half is the window
        }
        mask.save(dir.filePath("mask.png"));

        QGraphicsScene scene(0, 0, 40, 40);
        auto* item = new VKMMenuPicItem;
        scene.addItem(item);
        item->SetRect(QRectF(0, 0, 40, 40));
        item->SetImagePath(base);
        item->SetThumbnailArea(QRectF(0, 0, 40, 40));
        item->SetFramePath(dir.filePath("mask.png"));
        item->SetThumbnailPath(still);
        // A black fill keeps any pixel that nothing paints distinct from the colours checked.
        QImage shot(40, 40, QImage::Format_ARGB32);
        shot.fill(Qt::black);
        {
            QPainter p(&shot);
            scene.render(&p, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
        }
        // x 8 lies in the left half, where the mask lets the blue still through; x 32 lies in the
        // right half, where the green base picture shows.
        QCOMPARE(QColor(shot.pixel(8, 20)), QColor(Qt::blue));
        QCOMPARE(QColor(shot.pixel(32, 20)), QColor(Qt::green));

        // A new still under the same name shows after a reload.
        SavePicture(still, QSize(80, 60), Qt::red);
        // The still file has just been rewritten in red under the same path. Setting that path
        // again keeps the picture already loaded, so the check still finds blue; only
        // ReloadThumbnail reads the file anew.
        item->SetThumbnailPath(still);
        QCOMPARE(QColor(item->GetMaskedThumbnail().toImage().pixel(5, 30)), QColor(Qt::blue));
        item->ReloadThumbnail();
        QCOMPARE(QColor(item->GetMaskedThumbnail().toImage().pixel(5, 30)), QColor(Qt::red));
        // x 70 of the 80-wide still lies in the mask's transparent right half, so the masked
        // thumbnail has zero alpha there.
        QCOMPARE(qAlpha(item->GetMaskedThumbnail().toImage().pixel(70, 30)), 0);
    }

    // Two kinds of click are tested. Inside the inner rectangle, the item starts text editing,
    // selects all its characters and asks for the font panel with true. On the band between the
    // inner rectangle and the bounding rectangle, the whole item is selected and the panel is
    // asked to close with false.
    void aTextIsEditedInsideAndTakenWholeByItsBand()
    {
        PlainView v;
        auto* item = new VKMMenuTextItem;
        v.scene.addItem(item);
        item->setPlainText("Menu");
        item->setPos(50, 50);
        QSignalSpy font(item, &VKMMenuTextItem::signal_ShowFontDialog);
        QSignalSpy removed(item, &VKMMenuTextItem::signal_RemoveTextItem);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        // Keys go to the view, which passes them on to the focused item; the Delete presses below
        // depend on this focus.
        v.view.setFocus();

        const QPointF inside = item->mapToScene(item->GetInnerRect().center());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, v.At(inside));
        QVERIFY(item->isSelected());
        QCOMPARE(font.last().at(0).toBool(), true);
        // QTRY because the selection of all characters may arrive only after the click returns.
        QTRY_COMPARE(item->textCursor().selectedText(), QString("Menu"));
        QVERIFY(!item->IsWholeItemSelected());
        // With characters selected, Delete edits the text: it empties it and asks for no removal.
        QTest::keyClick(v.view.viewport(), Qt::Key_Delete);
        QVERIFY(removed.isEmpty());
        QCOMPARE(item->toPlainText(), QString());

        item->setPlainText("Menu");
        // One pixel in from the bounding rectangle's top-left lies on the band, outside the inner
        // rectangle.
        const QPointF band = item->mapToScene(item->boundingRect().topLeft() + QPointF(1, 1));
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, v.At(band));
        QCOMPARE(font.last().at(0).toBool(), false);
        QVERIFY(item->IsWholeItemSelected());
        // With the whole item selected, Delete asks for removal exactly once and leaves the text
        // as it was; taking the item away is left to the signal's receiver.
        QTest::keyClick(v.view.viewport(), Qt::Key_Delete);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(item->toPlainText(), QString("Menu"));
    }

    void selectingAnotherItemClosesThePanelAndDropsTheCharacterSelection()
    {
        PlainView v;
        auto* text = new VKMMenuTextItem;
        auto* other = new VKMMenuPicItem;
        v.scene.addItem(text);
        v.scene.addItem(other);
        other->SetRect(QRectF(0, 0, 30, 30));
        other->setPos(300, 200);
        text->setPlainText("Title");
        QSignalSpy font(text, &VKMMenuTextItem::signal_ShowFontDialog);
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          v.At(text->mapToScene(text->GetInnerRect().center())));
        QTRY_VERIFY(text->textCursor().hasSelection());
        // (315, 215) is the centre of the 30 x 30 picture placed at (300, 200).
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::NoModifier, v.At(QPointF(315, 215)));
        QVERIFY(other->isSelected());
        QVERIFY(!text->isSelected());
        QCOMPARE(font.last().at(0).toBool(), false);
        // QTRY because the text item's character selection may be dropped after the click returns.
        QTRY_VERIFY(!text->textCursor().hasSelection());
    }

    void theToolBarFollowsTheCanvasAndItsRatioButton()
    {
        VMenuEditToolBar bar;
        bool allowed = false;
        // The bar asks through signals that carry a bool reference; each handler writes allowed
        // into it, so flipping allowed changes what the next poll receives.
        connect(&bar, &VMenuEditToolBar::signal_queryEnableAddText, this, [&](bool& on) { on = allowed; });
        connect(&bar, &VMenuEditToolBar::signal_queryEnableBGMusic, this, [&](bool& on) { on = allowed; });
        connect(&bar, &VMenuEditToolBar::signal_queryEnableBGFrame, this, [&](bool& on) { on = allowed; });
        bar.show();
        // The bar fixes its own size at 30 x 100.
        QCOMPARE(bar.size(), QSize(30, 100));
        // QTRY because the buttons change only when the bar next polls, not as soon as allowed
        // changes.
        QTRY_VERIFY(!bar.btnAddText->isEnabled());
        // The thumbnail button stays off both before and after allowed flips, while only these
        // three queries are answered.
        QVERIFY(!bar.btnCustomizeThumbnail->isEnabled());
        allowed = true;
        QTRY_VERIFY(bar.btnAddText->isEnabled());
        QVERIFY(bar.btnCustomizeBGMusic->isEnabled() && bar.btnCustomizeBG->isEnabled());
        QVERIFY(!bar.btnCustomizeThumbnail->isEnabled());

        QSignalSpy ratio(&bar, &VMenuEditToolBar::signal_SwitchRatio);
        // Checking the ratio button sends exactly one request, for 16:9.
        QTest::mouseClick(bar.btnSwitchRatio, Qt::LeftButton);
        QCOMPARE(ratio.size(), 1);
        QCOMPARE(ratio.last().at(0).value<DVDFrameRatio>(), DVD_RATIO_16_9);
        // Telling the bar that the ratio stayed 4:3 unchecks the button without sending a second
        // request.
        bar.SetRatio(DVD_RATIO_4_3); // the canvas refused
        QVERIFY(!bar.btnSwitchRatio->isChecked());
        QCOMPARE(ratio.size(), 1);
        QSignalSpy clicked(&bar, &VMenuEditToolBar::signal_AddText);
        QTest::mouseClick(bar.btnAddText, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void theFontPanelLoadsWithoutWritingBack()
    {
        QWidget canvas;
        canvas.resize(600, 400);
        auto* panel = new VKMFontDlg(&canvas);
        canvas.show();
        panel->show();
        // 23 preset sizes, the last of them 72.
        QCOMPARE(panel->cbxSize->count(), 23);
        QCOMPARE(panel->cbxSize->itemText(22), QString("72"));
        QSignalSpy family(panel, &VKMFontDlg::signal_font_changed);
        QSignalSpy size(panel, &VKMFontDlg::signal_FontSizeChanged);
        QSignalSpy colour(panel, &VKMFontDlg::signal_TextColorChanged);

        // A family this system lacks: the box shows a substitute, and
        // nothing of it reaches the text.
        QFont missing("No Such Family Here", 15);
        // A weight of 50 must leave Bold unchecked; the weight of 51 used below turns it on.
        missing.setWeight(50);
        panel->setCurrentFont(missing);
        panel->setColor(QColor(1, 2, 3));
        // Loading a font and a colour into the panel emits none of the three change signals, so
        // showing a text's font never writes back into that text.
        QVERIFY(family.isEmpty() && size.isEmpty() && colour.isEmpty());
        // 15 is not a preset, so one entry is added to show it, giving 24.
        QCOMPARE(panel->cbxSize->count(), 24);
        QCOMPARE(panel->cbxSize->currentText(), QString("15"));
        QVERIFY(!panel->btnBold->isChecked());
        panel->setCurrentFont(missing);
        // Loading the same odd size again adds no second entry.
        QCOMPARE(panel->cbxSize->count(), 24);
        QFont heavy("Liberation Sans", 12);
        heavy.setWeight(51);
        heavy.setItalic(true);
        panel->setCurrentFont(heavy);
        QVERIFY(panel->btnBold->isChecked() && panel->btnItalic->isChecked());

        QSignalSpy bold(panel, &VKMFontDlg::signal_bold_changed);
        // A normal-weight font is loaded first, so the two Bold clicks toggle on and then off,
        // reporting true and then false.
        panel->setCurrentFont(QFont("Liberation Sans", 12));
        QTest::mouseClick(panel->btnBold, Qt::LeftButton);
        QTest::mouseClick(panel->btnBold, Qt::LeftButton);
        QCOMPARE(bold.size(), 2);
        QCOMPARE(bold.at(0).at(0).toBool(), true);
        QCOMPARE(bold.at(1).at(0).toBool(), false);
        // Choosing 36 from the list does emit the size signal, unlike loading a font.
        panel->cbxSize->setCurrentIndex(panel->cbxSize->findText("36"));
        QCOMPARE(size.last().at(0).toInt(), 36);

        // Only the left button drags; the panel never takes the focus.
        panel->move(10, 10);
        // A point near the panel's top edge, inside it.
        const QPoint grip(150, 5);
        QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, grip);
        // A right-button move of (30, 20) leaves the panel at (10, 10); the same move with the
        // left button below takes it from (10, 10) to (40, 30).
        QMouseEvent rightMove(QEvent::MouseMove, grip + QPoint(30, 20), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &rightMove);
        QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, grip + QPoint(30, 20));
        QCOMPARE(panel->pos(), QPoint(10, 10));
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, grip);
        QMouseEvent leftMove(QEvent::MouseMove, grip + QPoint(30, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &leftMove);
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 20));
        QCOMPARE(panel->pos(), QPoint(40, 30));
        // The panel and every child widget have NoFocus, so clicking on the panel leaves keyboard
        // focus with the text being edited.
        QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
        for (QWidget* w : panel->findChildren<QWidget*>())
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }

    void findsAChapterPageByName()
    {
        CKMMenuContentNode node(0, nullptr);
        auto* first = new CKMMenuItem(2, nullptr);
        first->SetTitleName("Chapter Menu 1");
        auto* second = new CKMMenuItem(2, nullptr);
        second->SetTitleName("Chapter Menu 2");
        // Pages() is assigned directly, giving the node two pages to search.
        node.Pages() = {first, second};
        QCOMPARE(KMFindItemByTitleName(&node, "Chapter Menu 2"), second);
        // The lookup matches the title exactly: a difference only in case finds nothing, and a
        // null node gives null.
        QCOMPARE(KMFindItemByTitleName(&node, "chapter menu 2"), static_cast<CKMMenuItem*>(nullptr));
        QCOMPARE(KMFindItemByTitleName(nullptr, "Chapter Menu 1"), static_cast<CKMMenuItem*>(nullptr));
    }
};

QTEST_MAIN(MenuCanvasItemsTest)
#include "menu_canvas_items_test.moc"
