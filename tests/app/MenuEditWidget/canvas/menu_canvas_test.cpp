// The menu canvas on a real page model: the scene it builds, and what moves,
// resizes, typing, fonts, styles and the ratio button write back.
#include <QComboBox>
#include <QGraphicsView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include "RecordingResponder.h"
#include "VKMFontDlg.h"
#include "colorlisteditor.h"
#include "VKMMenuBGItem.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuEditWidget.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VMenuEditToolBar.h"
#include "cappsetting.h"
#include "ckmmenudecorationpic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenutextpic.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"

#include <memory>

namespace {
// The page background colour, unlike every element colour, so a grab can tell free background from
// an element.
const QColor kBackground(40, 60, 90);

QString Save(const QImage& image, const QString& path)
{
    image.save(path);
    return path;
}

QString Solid(const QString& path, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return Save(image, path);
}

// Sets words, family, size and white colour, then records them as the text's default font, which
// the panel's Default button later restores.
void SetFont(CKMMenuText* text, const QString& words, int size)
{
    text->SetText(words);
    text->SetFontFamily("Liberation Sans");
    text->SetFontSize(size);
    text->SetColor(Qt::white);
    text->SaveDefaultFont();
}

// One page of every element kind, with pictures made here.
struct Page {
    // Declared before page, so the page is destroyed first and the picture files outlive it.
    QTemporaryDir dir;
    // Owns the page; the raw element pointers below point into its elements and are used only
    // while it lives.
    std::unique_ptr<CKMMenuItem> page;
    CKMMenuButton* next = nullptr;
    CKMMenuThumbnailButton* thumbButton = nullptr;
    CKMMenuText* title = nullptr;
    CKMMenuTextButton* play = nullptr;
    CKMMenuDecorationPic* missing = nullptr;
    CKMMenuTextPic* note = nullptr;
    CKMMenuThumbnail* window = nullptr;

    QString Path(const QString& name) const { return dir.filePath(name); }

    // The test rows name type 0 the main menu and type 1 the title page. A non-zero wide makes a
    // 16:9 page with a 720 x 404 background; otherwise the background is 720 x 540.
    explicit Page(int type, int wide = 0)
    {
        page = std::make_unique<CKMMenuItem>(type, nullptr);
        page->SetWideRatio(wide);
        page->GetBGFrame()->SetImagePath(Solid(Path("bg.png"), QSize(720, wide ? 404 : 540), kBackground));
        // A fully transparent 48 x 48 picture, used as each button's normal-state image.
        const QString empty = Solid(Path("empty.png"), QSize(48, 48), Qt::transparent);
        // A frame with a transparent window, and the window's shape.
        QImage frame(180, 135, QImage::Format_ARGB32);
        frame.fill(Qt::yellow);
        // Clears x 8..171 and y 8..126, a 164 x 119 window, leaving an 8-pixel yellow border on
        // every side; the window matches mask.png's 164 x 119.
        for (int y = 8; y < 127; ++y)
            for (int x = 8; x < 172; ++x)
                frame.setPixel(x, y, qRgba(0, 0, 0, 0));
        Save(frame, Path("frame.png"));
        Solid(Path("mask.png"), QSize(164, 119), Qt::white);
        Solid(Path("still.png"), QSize(160, 120), Qt::blue);

        auto* deco = new CKMMenuDecorationPic;
        // A path with no file behind it gives the decoration whose picture is missing.
        deco->SetImagePath(Path("no such picture.png"));
        deco->SetAllRects(QRect(10, 300, 50, 50));
        page->AddElement(missing = deco);

        note = new CKMMenuTextPic;
        note->SetImagePath(Solid(Path("panel.png"), QSize(200, 100), Qt::darkGray));
        SetFont(note->GetTextElem(), "Note", 14);
        note->GetTextElem()->SetAllRects(QRect(420, 420, 100, 30));
        note->SetAllRects(QRect(400, 400, 200, 100));
        page->AddElement(note);

        // A free thumbnail with no frame: only the mask path is set in its adjustment, and the
        // other fields are default-constructed.
        window = new CKMMenuThumbnail;
        CKMMenuThumbnail::Adjustment whole;
        whole.path = Path("mask.png");
        window->SetAdjustment(whole);
        window->SetPicturePath(Path("still.png"));
        window->SetAllRects(QRect(450, 40, 160, 120));
        page->AddElement(window);

        thumbButton = new CKMMenuThumbnailButton;
        thumbButton->SetButtonFunction(3);
        // The state style is given the frame picture's path here; the grab checks later find this
        // yellow frame around the button.
        thumbButton->GetStateStyle()->SetText(Path("frame.png"));
        thumbButton->GetStateStyle()->GetNormal()->SetImagePath(empty);
        CKMMenuThumbnail::Adjustment inner;
        inner.path = Path("mask.png");
        // The window as fractions of the 180 x 135 frame: 8/180 and 8/135 for its corner, and
        // 164/180 and 119/135 for its size.
        inner.x = 8.0 / 180;
        inner.y = 8.0 / 135;
        inner.w = 164.0 / 180;
        inner.h = 119.0 / 135;
        thumbButton->GetThumbnail()->SetAdjustment(inner);
        // (200 + 8, 150 + 8) at 164 x 119: the frame's window, placed at the button's own
        // position.
        thumbButton->GetThumbnail()->SetAllRects(QRect(208, 158, 164, 119));
        thumbButton->GetThumbnail()->SetPicturePath(Path("still.png"));
        thumbButton->SetAllRects(QRect(200, 150, 180, 135));
        page->AddElement(thumbButton);

        next = new CKMMenuButton;
        next->SetButtonFunction(e_BtnNextPage);
        next->GetStateStyle()->SetText(Solid(Path("next.png"), QSize(48, 48), Qt::green));
        next->GetStateStyle()->GetNormal()->SetImagePath(empty);
        next->SetAllRects(QRect(600, 340, 48, 48));
        page->AddElement(next);

        play = new CKMMenuTextButton;
        play->SetButtonFunction(e_BtnPlayAll);
        play->GetStateStyle()->SetText(Solid(Path("pill.png"), QSize(200, 44), Qt::magenta));
        SetFont(play->GetText(), "Play", 20);
        play->GetText()->SetAllRects(QRect(80, 400, 80, 30));
        play->SetAllRects(QRect(70, 395, 200, 44));
        page->AddElement(play);

        title = new CKMMenuText;
        SetFont(title, "My DVD", 24);
        title->SetAllRects(QRect(60, 40, 200, 40));
        page->AddElement(title);
        // Restacks after every element is added, so each element has its layer; the z-values
        // checked later come from this order.
        page->RestackLayers();
    }
};

// The page's title made a bold 40 pt heading at (60, 40) in `family`, laid
// out, with a red rule of the template's kind at `rule`; gives the rule.
CKMMenuDecorationPic* AddHeadingWithRule(Page& p, const QString& family, const QString& words, const QRect& at)
{
    // SetFont saves 40 pt as the default first; the family and bold set next are saved again, so
    // the default font includes both.
    SetFont(p.title, words, 40);
    p.title->SetFontFamily(family);
    p.title->SetBold(true);
    p.title->SaveDefaultFont();
    // Sizes the title's rectangle to the text as laid out in its new font, with the top-left fixed
    // at (60, 40).
    p.title->SetAllRects(QRect(QPoint(60, 40), p.title->LaidOutSize()));
    auto* rule = new CKMMenuDecorationPic;
    rule->SetImagePath(Solid(p.Path("rule.png"), at.size(), Qt::red));
    rule->SetAllRects(at);
    p.page->AddElement(rule);
    return rule;
}

// The canvas at exactly the page size, so view points are scene points.
struct Canvas {
    VKMMenuEditWidget widget;
    // The default 540 fits a 4:3 page at 720 wide; 16:9 cases pass 404.
    explicit Canvas(int height = 540)
    {
        widget.resize(720, height);
        widget.show();
    }
    QGraphicsView* View() const { return widget.GetView(); }
    QPoint At(const QPointF& scenePoint) const { return View()->mapFromScene(scenePoint); }
    void Press(const QPointF& p) { QTest::mousePress(View()->viewport(), Qt::LeftButton, Qt::NoModifier, At(p)); }
    void Click(const QPointF& p) { QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, At(p)); }
    void Drag(const QPointF& from, const QPointF& to, int steps = 4)
    {
        QWidget* vp = View()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, At(from));
        for (int i = 1; i <= steps; ++i) {
            // Each step's point is converted to a whole viewport pixel before the move is sent,
            // and the drag ends with a release at to.
            const QPoint p = At(from + (to - from) * (double(i) / steps));
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, At(to));
    }
    // Typed characters, whatever the keyboard: the text of key events.
    void Type(const QString& text)
    {
        for (const QChar ch : text) {
            // Key_unknown with the character as the event text: text input reads the text, so any
            // character, such as Ü, can be typed without a key code for it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(View()->viewport(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(View()->viewport(), &release);
        }
    }
    template <typename T>
    QList<T*> Items() const
    {
        QList<T*> found;
        // Walks every item in the scene, child items included, and keeps those whose dynamic_cast
        // to T succeeds.
        for (QGraphicsItem* item : widget.GetScene()->items())
            if (auto* typed = dynamic_cast<T*>(item))
                found << typed;
        return found;
    }
    // The page restacked and shown, the view taking the keys; its title's
    // item, or null when the canvas never came up.
    VKMMenuTextItem* ShowHeading(Page& p)
    {
        // Restacks first, because AddHeadingWithRule adds the rule after the Page constructor's
        // restack.
        p.page->RestackLayers();
        // Gives null when the window is never exposed, so the caller's QVERIFY(item) fails instead
        // of the test clicking on a hidden view.
        if (!QTest::qWaitForWindowExposed(&widget))
            return nullptr;
        widget.slot_SetMenuData(p.page.get());
        widget.activateWindow();
        View()->setFocus();
        return widget.FindTextItem(p.title);
    }
    // A text typed over as the user does, then left: the font panel gone,
    // nothing selected or focused, so a grab shows the text alone. False
    // when the click never selected its characters.
    bool Retype(VKMMenuTextItem* item, const QString& text)
    {
        // A click in the inner rectangle selects all the characters, so Type replaces the whole
        // text.
        Click(item->mapToScene(item->GetInnerRect().center()));
        // Waits up to 5000 ms for the character selection to appear.
        if (!QTest::qWaitFor([item] { return item->textCursor().hasSelection(); }, 5000))
            return false;
        Type(text);
        // Each step removes something a grab would otherwise show over the text: the font panel,
        // the item's focus, the scene selection, and the highlighted characters.
        widget.HideFontPanel();
        item->clearFocus();
        widget.GetScene()->clearSelection();
        QTextCursor cursor = item->textCursor();
        cursor.clearSelection();
        item->setTextCursor(cursor);
        View()->setFocus();
        // Lets pending layout and repaints run before the caller reads the page model or grabs the
        // widget.
        QCoreApplication::processEvents();
        return true;
    }
    QColor PixelAt(const QPointF& scenePoint)
    {
        // Maps scene to viewport with At and then viewport to widget with mapTo, since grab()
        // covers the whole widget, tool bar included.
        return QColor(widget.grab().toImage().pixel(View()->mapTo(&widget, At(scenePoint))));
    }
};

QRect RectOf(const CKMMenuVisibleElem* e)
{
    return e->GetRect();
}
} // namespace

class MenuCanvasTest : public QObject {
    Q_OBJECT
private slots:
    void aPageBecomesItsElementTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("wide");
        QTest::newRow("main menu 4:3") << 0 << 0;
        QTest::newRow("title page 16:9") << 1 << 1;
    }
    // Builds the scene from a page with one of each element and checks, for every element, its
    // item, its z-value, its position, its visibility and the pixels drawn.
    void aPageBecomesItsElementTable()
    {
        QFETCH(int, type);
        QFETCH(int, wide);
        Page p(type, wide);
        // The canvas height equals the page height, so view pixels equal scene units.
        Canvas c(wide ? 404 : 540);
        QVERIFY(QTest::qWaitForWindowExposed(&c.widget));
        c.widget.slot_SetMenuData(p.page.get());
        QCOMPARE(c.widget.GetScene()->sceneRect(), QRectF(0, 0, 720, wide ? 404 : 540));
        QCOMPARE(c.widget.GetDVDRatio(), wide ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
        QCOMPARE(c.widget.GetToolBar()->btnSwitchRatio->isChecked(), wide == 1);

        // Six picture items: the missing decoration, the note's panel, the free thumbnail, the
        // thumbnail button, the next button and the play button. Three text items: the note's
        // text, the play button's text and the title.
        QCOMPARE(c.Items<VKMMenuPicItem>().size(), 6);
        QCOMPARE(c.Items<VKMMenuTextItem>().size(), 3);
        for (CKMMenuVisibleElem* e : p.page->GetElements(KM_ELEM_ALL)) {
            if (e->GetElemType() == KM_ELEM_TEXT) {
                VKMMenuTextItem* text = c.widget.FindTextItem(e);
                QVERIFY(text);
                // Each item's z-value is one above its element's z order.
                QCOMPARE(text->zValue(), double(e->GetZOrder() + 1));
                // At the text's corner, where the disc draws it.
                QCOMPARE(text->scenePos().toPoint(), e->GetPosition());
                continue;
            }
            VKMMenuPicItem* item = c.widget.FindPicItem(e);
            QVERIFY(item);
            QCOMPARE(item->zValue(), double(e->GetZOrder() + 1));
            QCOMPARE(item->scenePos().toPoint(), e->GetPosition());
        }
        // A missing picture hides its item and keeps the element.
        QVERIFY(!c.widget.FindPicItem(p.missing)->isVisible());
        // The decoration whose picture is missing is still counted among the page's decoration
        // pictures.
        QCOMPARE(p.page->GetElements(KM_ELEM_DECORATION_PIC).size(), size_t(2));
        // A text button shows only its text.
        QVERIFY(!c.widget.FindPicItem(p.play)->isVisible());
        // The play button's picture item is hidden, and only its text item shows.
        QVERIFY(c.widget.FindTextItem(p.play->GetText())->isVisible());
        // A text picture's text rides on the picture.
        VKMMenuTextItem* noteText = c.widget.FindTextItem(p.note->GetTextElem());
        // The note's text item is a child of the note's picture item, and it cannot be moved on
        // its own.
        QCOMPARE(noteText->parentItem(), static_cast<QGraphicsItem*>(c.widget.FindPicItem(p.note)));
        QVERIFY(!noteText->IsMovable());
        // The main menu opens with its thumbnail selected.
        QCOMPARE(c.widget.FindPicItem(p.window)->isSelected(), type == 0);
        // Only the main menu page (type 0) opens with the free thumbnail selected, and then it is
        // the only selected item.
        QCOMPARE(c.widget.GetScene()->selectedItems().size(), type == 0 ? 1 : 0);

        // Free background shows the page's picture; a button shows the
        // picture the disc overlays, not its empty normal-state mask.
        QTRY_COMPARE(c.PixelAt(QPointF(690, 20)), kBackground);
        // (690, 20) lies clear of every element; QTRY there because the first paint may come late.
        // (624, 364) is the centre of the 48 x 48 next button at (600, 340), where the green state
        // picture shows rather than the transparent normal one.
        QCOMPARE(c.PixelAt(QPointF(624, 364)), QColor(Qt::green));
        // The thumbnail button: frame picture around, the still in its window.
        QCOMPARE(c.PixelAt(QPointF(203, 153)), QColor(Qt::yellow));
        QCOMPARE(c.PixelAt(QPointF(290, 217)), QColor(Qt::blue));

        // The same page again is not rebuilt.
        QGraphicsItem* before = c.widget.FindPicItem(p.next);
        // The same item pointer after a second slot_SetMenuData with the same page shows that the
        // items were kept.
        c.widget.slot_SetMenuData(p.page.get());
        QCOMPARE(static_cast<QGraphicsItem*>(c.widget.FindPicItem(p.next)), before);
    }

    // Page(1) has wide 0, so the page is 4:3, 720 x 540.
    void theViewKeepsThePageAspect()
    {
        Page p(1);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        // A height of 500 allows 500 * 4 / 3 = 666 wide, centred at (1000 - 666) / 2 = 167.
        c.widget.resize(1000, 500);
        QTRY_COMPARE(c.View()->geometry(), QRect((1000 - 666) / 2, 0, 666, 500));
        // A width of 400 allows 400 * 3 / 4 = 300 high, centred at (600 - 300) / 2 = 150, with a
        // view scale of 400 / 720.
        c.widget.resize(400, 600);
        QTRY_COMPARE(c.View()->geometry(), QRect(0, 150, 400, 300));
        QCOMPARE(c.View()->transform().m11(), 400.0 / 720);
        // The 100-high tool bar sits on the left edge, centred at (600 - 100) / 2 = 250.
        QCOMPARE(c.widget.GetToolBar()->pos(), QPoint(0, (600 - 100) / 2));
    }

    void dragsAndCornerResizesReachTheElement()
    {
        Page p(1);
        Canvas c;
        QVERIFY(QTest::qWaitForWindowExposed(&c.widget));
        c.widget.slot_SetMenuData(p.page.get());
        const QRect start = RectOf(p.thumbButton);
        // Pressing the window's centre moves the whole button by (40, 20), and its thumbnail with
        // it, from (208, 158) to (248, 178).
        c.Drag(QPointF(290, 217), QPointF(330, 237));
        QCOMPARE(RectOf(p.thumbButton), start.translated(40, 20));
        QCOMPARE(RectOf(p.thumbButton->GetThumbnail()).topLeft(), QPoint(248, 178));

        // Grows 40 wide at the template's 4:3, its top-left corner fixed.
        VKMMenuPicItem* item = c.widget.FindPicItem(p.thumbButton);
        QVERIFY(item->isSelected());
        const QPointF corner = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragBottomRight).center());
        // 180 + 40 = 220 wide, and at the 180 x 135 template's 4:3, 165 high; the top-left (240,
        // 170) is where the first drag left it. The window fractions applied to 220 x 165 give the
        // area 9, 9, 200, 145.
        c.Drag(corner, corner + QPointF(40, 5));
        QCOMPARE(RectOf(p.thumbButton), QRect(240, 170, 220, 165));
        QCOMPARE(item->GetRect(), QRectF(0, 0, 220, 165));
        QCOMPARE(item->scenePos(), QPointF(240, 170));
        QCOMPARE(item->GetThumbnailArea(), QRectF(9, 9, 200, 145));

        // Below a quarter of the template nothing changes.
        const QPointF topLeft = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragTopLeft).center());
        // One step of (200, 150) from the top-left corner would leave 20 wide, below a quarter of
        // 180 (45), so nothing changes.
        c.Drag(topLeft, topLeft + QPointF(200, 150), 1);
        QCOMPARE(RectOf(p.thumbButton), QRect(240, 170, 220, 165));
        QCOMPARE(item->GetRect(), QRectF(0, 0, 220, 165));

        // Dragged partly off the page, the written rectangle stays on it.
        c.Drag(QPointF(350, 250), QPointF(120, 100));
        // A travel of (-230, -150) from (240, 170) lands at (10, 20), still on the page.
        QCOMPARE(RectOf(p.thumbButton).topLeft(), QPoint(10, 20));
        // A further (-120, -90) would reach (-110, -70); both the element and the item are held at
        // (0, 0).
        c.Drag(QPointF(130, 100), QPointF(10, 10));
        QCOMPARE(RectOf(p.thumbButton).topLeft(), QPoint(0, 0));
        QCOMPARE(item->scenePos(), QPointF(0, 0));
        // A travel of (615, 455) from (0, 0) would push the 220 x 165 rectangle past the page;
        // QRect's inclusive bottomRight of (719, 539) shows it ending on the page's last pixel.
        c.Drag(QPointF(150, 140), QPointF(765, 595));
        QCOMPARE(RectOf(p.thumbButton).bottomRight(), QPoint(719, 539));
    }

    // A title button resized by its corner and then moved on a magnified
    // canvas leaves no piece of its red handles behind: the window's pixels,
    // as the screen gets them, have red only round the button as it is.
    void aCornerDragLeavesNoHandleBehind_data()
    {
        // Window sizes as whole multiples of the page, so the view scale is 1, 2 or 3.
        QTest::addColumn<int>("times");
        QTest::newRow("page size") << 1;
        QTest::newRow("twice the page") << 2;
        QTest::newRow("three times the page") << 3;
    }
    void aCornerDragLeavesNoHandleBehind()
    {
        QFETCH(int, times);
        Page p(1);
        Canvas c;
        c.widget.resize(720 * times, 540 * times);
        QVERIFY(QTest::qWaitForWindowExposed(&c.widget));
        c.widget.slot_SetMenuData(p.page.get());
        VKMMenuPicItem* item = c.widget.FindPicItem(p.thumbButton);
        // The click selects the button, since handles are drawn only on a selected item.
        c.Click(QPointF(290, 217));
        QVERIFY(item->isSelected());
        const QPointF corner = item->mapToScene(item->GetHandleRect(VKMMenuPicItem::DragBottomRight).center());
        // Shrinks the button from its bottom-right corner by (-30, -20); the next drag, from
        // inside its window, moves it by (40, 30).
        c.Drag(corner, corner + QPointF(-30, -20));
        QVERIFY(RectOf(p.thumbButton).width() < 180);
        const QPoint resized = RectOf(p.thumbButton).topLeft();
        c.Drag(QPointF(260, 200), QPointF(300, 230));
        QCOMPARE(RectOf(p.thumbButton).topLeft(), resized + QPoint(40, 30));
        // Waits and processes events so pending repaints reach the screen before the grab.
        QTest::qWait(50);
        QApplication::processEvents();
        // grabWindow reads back what the screen holds, whereas widget.grab() renders anew, so
        // pixels left over from earlier frames show up here.
        const QImage shown = c.widget.screen()->grabWindow(c.widget.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        QVERIFY(!shown.isNull());
        // Handles reach half a handle size past the rectangle; the one extra pixel here and the
        // one-pixel widening below allow for antialiasing and rounding after scaling into the
        // view.
        const double reach = VKMMenuPicItem::kHandleSize / 2.0 + 1;
        const QRect handles = c.View()
                                  ->mapFromScene(QRectF(RectOf(p.thumbButton)).adjusted(-reach, -reach, reach, reach))
                                  .boundingRect()
                                  .translated(c.View()->viewport()->mapTo(&c.widget, QPoint(0, 0)))
                                  .adjusted(-1, -1, 1, 1);
        int stray = 0;
        QPoint first;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb px = shown.pixel(x, y);
                // Strong red outside the handle area counts as stray; the first such pixel is kept
                // for the message.
                if (qRed(px) >= 240 && qGreen(px) <= 20 && qBlue(px) <= 20 && !handles.contains(x, y) && !stray++)
                    first = QPoint(x, y);
            }
        QVERIFY2(stray == 0, qPrintable(QString("%1 red pixels left behind at %2 times, the first at %3,%4")
                                           .arg(stray)
                                           .arg(times)
                                           .arg(first.x())
                                           .arg(first.y())));
    }

    void theResizeLimitsAreInclusive()
    {
        Page p(1);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        VKMMenuPicItem* item = c.widget.FindPicItem(p.thumbButton);
        item->setSelected(true);
        // A quarter of 180 x 135 is 45 x 33.75: exactly 45 wide is taken,
        // 44 is not.
        emit item->signal_ItemDragResized(QRectF(0, 0, 44, 34), QPointF(200, 150));
        // A quarter of 180 x 135 is 45 x 33.75. The proposal of 44 x 34 is below it, so the button
        // keeps 180 x 135.
        QCOMPARE(RectOf(p.thumbButton).size(), QSize(180, 135));
        // Emitting the signal directly feeds the canvas a proposal as if it came from a drag;
        // exactly 45 wide is accepted.
        emit item->signal_ItemDragResized(QRectF(0, 0, 45, 33.75), QPointF(200, 150));
        QCOMPARE(RectOf(p.thumbButton).width(), 45);
        // 721 x 541 is larger than the 720 x 540 page, so it is refused and the width stays 45.
        emit item->signal_ItemDragResized(QRectF(0, 0, 721, 541), QPointF(0, 0));
        QCOMPARE(RectOf(p.thumbButton).width(), 45);
    }

    void aTextButtonsTextMovesTheWholeButton()
    {
        Page p(0);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        VKMMenuTextItem* text = c.widget.FindTextItem(p.play->GetText());
        const QRect button = RectOf(p.play);
        // One pixel in from the play text's bounding rectangle, on its band, so the press drags
        // the item rather than editing the text.
        const QPointF band = text->mapToScene(text->boundingRect().topLeft() + QPointF(1, 1));
        c.Drag(band, band + QPointF(10, 20));
        // Dragging the text's band moves the button element and its picture item by the same (10,
        // 20).
        QCOMPARE(RectOf(p.play), button.translated(10, 20));
        QCOMPARE(c.widget.FindPicItem(p.play)->scenePos().toPoint(), button.topLeft() + QPoint(10, 20));
    }

    // A heading typed until it is as wide as the page, on a canvas the size
    // the main window gives it: the font panel never covers the text being
    // edited.
    void theFontPanelLeavesAPageWideHeadingInSight_data()
    {
        // Each row gives the heading's top and the canvas height.
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::newRow("at the top") << 20 << 330;
        QTest::newRow("in the middle") << 250 << 330;
        QTest::newRow("at the bottom") << 470 << 330;
        QTest::newRow("tall canvas, top") << 20 << 540;
    }
    void theFontPanelLeavesAPageWideHeadingInSight()
    {
        QFETCH(int, top);
        QFETCH(int, height);
        Page p(0);
        SetFont(p.title, "My DVD", 30);
        p.title->SetAllRects(QRect(10, top, 200, 50));
        Canvas c(height);
        // 620 wide, narrower than the 720 page, so the view is scaled down and the panel has less
        // room beside the text.
        c.widget.resize(620, height);
        QVERIFY(QTest::qWaitForWindowExposed(&c.widget));
        c.widget.slot_SetMenuData(p.page.get());
        c.widget.activateWindow();
        c.View()->setFocus();
        VKMMenuTextItem* item = c.widget.FindTextItem(p.title);
        QVERIFY(item);
        c.Click(item->mapToScene(item->GetInnerRect().center()));
        VKMFontDlg* panel = c.widget.GetFontPanel();
        QVERIFY(panel->isVisible());
        QTRY_COMPARE(item->textCursor().selectedText(), QString("My DVD"));
        // Gives an empty string when the panel misses the text's box in widget coordinates,
        // clipped to the widget; otherwise it gives a description for the failure message.
        auto covered = [&] {
            const QRect box = c.View()
                                  ->mapFromScene(item->sceneBoundingRect())
                                  .boundingRect()
                                  .translated(c.View()->viewport()->mapTo(&c.widget, QPoint(0, 0)))
                                  .intersected(c.widget.rect());
            return panel->geometry().intersects(box) ? QString("panel %1,%2 %3x%4 over the text %5,%6 %7x%8")
                                                           .arg(panel->x())
                                                           .arg(panel->y())
                                                           .arg(panel->width())
                                                           .arg(panel->height())
                                                           .arg(box.x())
                                                           .arg(box.y())
                                                           .arg(box.width())
                                                           .arg(box.height())
                                                     : QString();
        };
        QCOMPARE(covered(), QString());
        // The typed heading grows past 600 scene units wide; the panel must still clear it and
        // stay inside the widget.
        c.Type("A heading as wide as the whole page");
        QCOMPARE(p.title->GetText(), QString("A heading as wide as the whole page"));
        QVERIFY(item->sceneBoundingRect().width() > 600);
        QCOMPARE(covered(), QString());
        QVERIFY(panel->isVisible());
        QVERIFY(c.widget.rect().contains(panel->geometry()));
    }

    void aRuleUnderTheHeadingStaysBelowItsLetters_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("latin");
        QTest::newRow("latin keeps the template's place") << QString("My DVD") << true;
        QTest::newRow("cyrillic") << QString::fromUtf8("Мой Фильм") << false;
        QTest::newRow("cjk") << QString::fromUtf8("我的电影") << false;
    }
    void aRuleUnderTheHeadingStaysBelowItsLetters()
    {
        QFETCH(QString, words);
        QFETCH(bool, latin);
        // A heading with a thin bar placed just under its Latin baseline.
        Page p(0);
        // A bar 4 high at y 94, just under the 40 pt heading placed at y 40.
        const QRect placed(60, 94, 240, 4);
        CKMMenuDecorationPic* rule = AddHeadingWithRule(p, "Liberation Serif", "Heading", placed);
        Canvas c;
        VKMMenuTextItem* item = c.ShowHeading(p);
        QVERIFY(item);
        QVERIFY(c.Retype(item, words));
        QCOMPARE(p.title->GetText(), words);

        // The disc draws the rule where the page model has it.
        const QRect now = rule->GetRect();
        QCOMPARE(now.height(), placed.height());
        QVERIFY(now.width() >= placed.width());
        // Only Latin text keeps the template's rectangle exactly. For other scripts the rule may
        // move down or grow wider, but its height stays the same and its width never shrinks.
        if (latin)
            QCOMPARE(now, placed);
        VKMMenuPicItem* shown = c.widget.FindPicItem(rule);
        QVERIFY(shown);
        // The rule's picture item sits at the page model's top for the rule.
        QCOMPARE(qRound(shown->scenePos().y()), now.top());

        // The lowest row of white letters on the grabbed canvas, away from
        // the rule's own red (the text is deselected: no highlight).
        const QImage shot = c.widget.grab().toImage();
        int inkBottom = -1;
        // Scans scene rows 40..199 and columns 60..699, which cover the heading and the rule.
        for (int y = 40; y < 200; ++y)
            for (int x = 60; x < 700; ++x) {
                const QColor pixel(shot.pixel(c.View()->mapTo(&c.widget, c.At(QPointF(x, y)))));
                // Green and blue above 140 picks out the white letters, while the red rule (green
                // 0) and the background (60, 90) stay below.
                if (pixel.green() > 140 && pixel.blue() > 140)
                    inkBottom = y;
            }
        // Ink must reach past row 60. For other scripts, the rule's top must then leave at least
        // one clear row below the lowest letter row.
        QVERIFY(inkBottom > 60);
        // Other scripts' letters keep a clear row above the rule.
        if (!latin)
            QVERIFY2(now.top() >= inkBottom + 2, qPrintable(QString("rule at %1, ink down to %2").arg(now.top()).arg(inkBottom)));
        // The rule is drawn at its new place.
        QCOMPARE(QColor(shot.pixel(c.View()->mapTo(&c.widget, c.At(QPointF(200, now.top() + 2))))), QColor(Qt::red));
    }

    // A heading typed longer stays on the page: past the page's edge it
    // wraps inside the page, and the rule under it follows its width and
    // its last line; typed short again, both are as the template had them.
    void aLongHeadingStaysOnThePageWithItsRule_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("longer, on one line") << QString("Summer Holiday") << false;
        QTest::newRow("mixed scripts, wider than the page")
            << QString::fromUtf8("Наш отпуск на море, 夏の思い出 2024") << true;
    }
    void aLongHeadingStaysOnThePageWithItsRule()
    {
        QFETCH(QString, words);
        QFETCH(bool, wraps);
        // The shipped template's heading: bold 40 pt at (60, 40), a thin
        // rule under its first line.
        Page p(0);
        const QRect placed(60, 94, 240, 4);
        CKMMenuDecorationPic* rule = AddHeadingWithRule(p, "Liberation Sans", "My DVD", placed);
        // The one-line size laid out for "My DVD", kept for the wrap checks and for the return to
        // a single line.
        const QSize oneLine = p.title->GetRect().size();
        // Nothing else where the heading and its rule may reach.
        QVERIFY(p.page->RemoveElement(p.window));
        // The free thumbnail at (450, 40) would sit where a long heading reaches; the test holds
        // the removed element in a unique_ptr from here.
        std::unique_ptr<CKMMenuThumbnail> window(p.window);
        Canvas c;
        VKMMenuTextItem* item = c.ShowHeading(p);
        QVERIFY(item);
        QVERIFY(c.Retype(item, words));
        QCOMPARE(p.title->GetText(), words);

        // The canvas's item and the page the disc is made from agree.
        const QRectF shown = item->sceneBoundingRect();
        // The text item's scene box matches the title's rectangle, and the heading ends by x 720.
        QCOMPARE(shown.toRect(), p.title->GetRect());
        QVERIFY2(shown.right() <= 720, qPrintable(QString("the heading reaches %1").arg(shown.right())));
        // idealWidth is within 0.5 of the item's width, so no laid-out line is wider than the
        // item.
        QCOMPARE(item->document()->idealWidth() <= shown.width() + 0.5, true);
        // A wrapped heading is taller than one and a half single lines and has a fixed text width;
        // a heading on one line has neither.
        QCOMPARE(p.title->GetRect().height() > oneLine.height() * 3 / 2, wraps);
        QCOMPARE(item->textWidth() > 0, wraps);

        // The white letters on the grabbed canvas: all inside the page,
        // above the rule, which reaches as far as the widest line.
        const QImage shot = c.widget.grab().toImage();
        int inkRight = -1, inkBottom = -1;
        for (int y = 40; y < 300; ++y)
            for (int x = 60; x < 720; ++x) {
                const QColor pixel(shot.pixel(c.View()->mapTo(&c.widget, c.At(QPointF(x, y)))));
                // All three channels above 140 picks only the white letters; the red rule and the
                // background each have a channel below that.
                if (pixel.red() > 140 && pixel.green() > 140 && pixel.blue() > 140) {
                    inkRight = std::max(inkRight, x);
                    inkBottom = y;
                }
            }
        const QRect now = rule->GetRect();
        QVERIFY(inkBottom > 60);
        // (Latin descenders on one line may cross the rule, as the template
        // has it.)
        if (wraps)
            QVERIFY2(now.top() > inkBottom,
                     qPrintable(QString("rule at %1, ink down to %2").arg(now.top()).arg(inkBottom)));
        QCOMPARE(now.left(), placed.left());
        QCOMPARE(now.height(), placed.height());
        // The rule's right end lies between one pixel left of the rightmost letter and 12 pixels
        // past it.
        QVERIFY2(now.right() >= inkRight - 1 && now.right() <= inkRight + 12,
                 qPrintable(QString("rule to %1, letters to %2").arg(now.right()).arg(inkRight)));
        if (!wraps)
            QCOMPARE(now.top(), placed.top());
        VKMMenuPicItem* bar = c.widget.FindPicItem(rule);
        // The rule's picture item covers exactly the rule's new rectangle.
        QCOMPARE(QRectF(bar->scenePos(), bar->GetRect().size()).toRect(), now);
        QCOMPARE(QColor(shot.pixel(c.View()->mapTo(&c.widget, c.At(QPointF(now.right() - 2, now.top() + 2))))),
                 QColor(Qt::red));

        // Short again: one line, no fixed width, the template's rule.
        QVERIFY(c.Retype(item, "My DVD"));
        // Retyped short, the title is back to one line at (60, 40) with textWidth -1,
        // QGraphicsTextItem's value for no fixed width. The rule returns to its placed rectangle
        // on both the page and the canvas.
        QCOMPARE(p.title->GetRect(), QRect(QPoint(60, 40), oneLine));
        QCOMPARE(item->textWidth(), -1.0);
        QCOMPARE(rule->GetRect(), placed);
        QCOMPARE(QRectF(bar->scenePos(), bar->GetRect().size()).toRect(), placed);
    }

    void typingStylingAddingAndDeletingTexts()
    {
        Page p(0);
        Canvas c;
        QVERIFY(QTest::qWaitForWindowExposed(&c.widget));
        CKMMenuMgr manager;
        // The manager's slot removes the text from the page on signal_RemoveText, which the
        // element count below relies on.
        connect(&c.widget, &VKMMenuEditWidget::signal_RemoveText, &manager, &CKMMenuMgr::slot_RemoveText);
        c.widget.slot_SetMenuData(p.page.get());
        c.widget.activateWindow();
        c.View()->setFocus();
        VKMMenuTextItem* item = c.widget.FindTextItem(p.title);
        VKMFontDlg* panel = c.widget.GetFontPanel();

        c.Click(item->mapToScene(item->GetInnerRect().center()));
        QVERIFY(panel->isVisible());
        // Beside the text, inside the canvas.
        const QRect textBox = c.View()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        // The panel's top-left is one pixel right of the text's box in view coordinates, level
        // with its top.
        QCOMPARE(panel->pos(), QPoint(textBox.right() + 1, textBox.top()));
        QVERIFY(c.widget.rect().contains(panel->geometry()));
        QTRY_COMPARE(item->textCursor().selectedText(), QString("My DVD"));
        // Umlauts, an ampersand and angle brackets must reach the page exactly as typed.
        c.Type(QString::fromUtf8("Über & <Menü>"));
        QCOMPARE(p.title->GetText(), QString::fromUtf8("Über & <Menü>"));

        QTest::mouseClick(panel->btnBold, Qt::LeftButton);
        panel->cbxSize->setCurrentIndex(panel->cbxSize->findText("36"));
        panel->cbxColor->setCurrentIndex(panel->cbxColor->findData(QColor(Qt::red)));
        // Each change made in the panel is written both to the page model and to the text item,
        // while the family stays as it was.
        QVERIFY(p.title->IsBold());
        QCOMPARE(p.title->GetFontSize(), 36);
        QCOMPARE(p.title->GetColor(), QColor(Qt::red));
        QCOMPARE(item->font().pointSize(), 36);
        QCOMPARE(item->defaultTextColor(), QColor(Qt::red));
        QCOMPARE(p.title->GetFontFamily(), QString("Liberation Sans"));

        // Apply to all, then Default on one text.
        QTest::mouseClick(panel->btnApply, Qt::LeftButton);
        // Apply copies the style to the other texts, here the play button's text. Default then
        // brings the title back to the 24 pt, non-bold font that SetFont saved.
        QCOMPARE(p.play->GetText()->GetFontSize(), 36);
        QCOMPARE(c.widget.FindTextItem(p.play->GetText())->defaultTextColor(), QColor(Qt::red));
        QTest::mouseClick(panel->btnDefault, Qt::LeftButton);
        QCOMPARE(p.title->GetFontSize(), 24);
        QVERIFY(!p.title->IsBold());
        QCOMPARE(item->font().pointSize(), 24);

        // A band click closes the panel; Delete removes the text everywhere.
        const QPoint moved = p.title->GetPosition();
        // A drag on the band moves the title by (30, 10) and closes the panel; the title stays
        // selected for the Delete below.
        const QPointF band = item->mapToScene(item->boundingRect().topLeft() + QPointF(1, 1));
        c.Drag(band, band + QPointF(30, 10));
        QCOMPARE(p.title->GetPosition(), moved + QPoint(30, 10));
        QVERIFY(!panel->isVisible());
        QSignalSpy removed(&c.widget, &VKMMenuEditWidget::signal_RemoveText);
        QTest::keyClick(c.View()->viewport(), Qt::Key_Delete);
        QCOMPARE(removed.size(), 1);
        // QTRY because the item goes away only once the manager has removed the element.
        QTRY_VERIFY(!c.widget.FindTextItem(p.title));
        QCOMPARE(p.page->GetElements(KM_ELEM_TEXT).size(), size_t(0));

        // A button's text is never removed.
        VKMMenuTextItem* playText = c.widget.FindTextItem(p.play->GetText());
        // A band click selects the button's text as a whole; Delete then sends no removal, and the
        // item stays.
        c.Click(playText->mapToScene(playText->boundingRect().topLeft() + QPointF(1, 1)));
        QTest::keyClick(c.View()->viewport(), Qt::Key_Delete);
        QCOMPARE(removed.size(), 1);
        QVERIFY(c.widget.FindTextItem(p.play->GetText()));

        // A text the manager added appears selected on its own page only.
        auto* added = new CKMMenuText;
        // The added text is put on the shown page. Reported for another page it gets no item;
        // reported for the shown page, its item is made and selected.
        SetFont(added, "Text", 20);
        added->SetAllRects(QRect(20, 20, 40, 40));
        p.page->AddElement(added);
        CKMMenuItem other(1, nullptr);
        c.widget.slot_MenuTextAdded(&other, added);
        QVERIFY(!c.widget.FindTextItem(added));
        c.widget.slot_MenuTextAdded(p.page.get(), added);
        QVERIFY(c.widget.FindTextItem(added)->isSelected());
    }

    void theSelectionOffersTheMatchingLooks()
    {
        Page p(1);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        QSignalSpy offer(&c.widget, &VKMMenuEditWidget::signal_EnableBtnStyle);
        // Selecting the next button offers plain looks, for its next-page function.
        c.widget.FindPicItem(p.next)->setSelected(true);
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassPlain);
        QCOMPARE(offer.last().at(1).value<e_ButtonFunction>(), e_BtnNextPage);
        c.widget.GetScene()->clearSelection();
        c.widget.FindPicItem(p.thumbButton)->setSelected(true);
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassThumbnail);
        c.widget.GetScene()->clearSelection();
        c.widget.FindTextItem(p.play->GetText())->setSelected(true);
        // The text of a text button, and then the free thumbnail, each offer no button class.
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassNone);
        c.widget.FindPicItem(p.window)->setSelected(true);
        QCOMPARE(offer.last().at(0).value<e_ButtonClass>(), e_BtnClassNone);

        // A look chosen for a text button changes nothing.
        SwitchBtn look{};
        QSignalSpy restyle(&c.widget, &VKMMenuEditWidget::signal_changeSwitchButtonBG);
        // With only the play text and the free thumbnail selected, the chosen look is not passed
        // on.
        c.widget.slot_changeSwitchBtnStyle(&look);
        QVERIFY(restyle.isEmpty());

        // The canvas shows the manager's new look at once.
        connect(&c.widget, &VKMMenuEditWidget::signal_changeSwitchButtonBG, this,
                [&](CKMMenuButton* b, SwitchBtn*) {
                    // This receiver changes the next button's picture to cyan; the check below
                    // expects the canvas to show it after the slot returns, with no page reload.
                    b->GetStateStyle()->SetText(Solid(p.Path("slate.png"), QSize(48, 48), Qt::cyan));
                });
        c.widget.GetScene()->clearSelection();
        c.widget.FindPicItem(p.next)->setSelected(true);
        c.widget.slot_changeSwitchBtnStyle(&look);
        QCOMPARE(restyle.size(), 1);
        QTRY_COMPARE(c.PixelAt(QPointF(624, 364)), QColor(Qt::cyan));

        // A new frame: its window shape masks the still.
        QImage round(164, 119, QImage::Format_ARGB32);
        // A window shape whose left 82 of 164 columns are opaque.
        round.fill(Qt::transparent);
        {
            QPainter painter(&round);
            painter.fillRect(0, 0, 82, 119, Qt::white);
        }
        Save(round, p.Path("half.png"));
        SonVideoBtn frameLook{};
        connect(&c.widget, &VKMMenuEditWidget::signal_changeThumbnailButtonBG, this,
                [&](CKMMenuThumbnailButton* b, SonVideoBtn*) {
                    CKMMenuThumbnail::Adjustment a = b->GetThumbnail()->GetAdjustment();
                    a.path = p.Path("half.png");
                    b->GetThumbnail()->SetAdjustment(a);
                });
        c.widget.GetScene()->clearSelection();
        c.widget.FindPicItem(p.thumbButton)->setSelected(true);
        c.widget.slot_changeThumbnailBtnStyle(&frameLook);
        // (240, 217) is 32 columns into the window, in its opaque half, so the blue still shows.
        // (340, 217) is 132 columns in, in the transparent half, where the background shows
        // through the frame's empty window.
        QTRY_COMPARE(c.PixelAt(QPointF(240, 217)), QColor(Qt::blue));
        QCOMPARE(c.PixelAt(QPointF(340, 217)), kBackground);
    }

    void theToolBarAsksTheCanvas()
    {
        Canvas c;
        bool on = true;
        // With no page shown, adding text is refused.
        c.widget.slot_queryEnableAddText(on);
        QVERIFY(!on);
        QTRY_VERIFY(!c.widget.GetToolBar()->btnAddText->isEnabled());
        Page title(1), chapter(2);
        // Only the title page's background frame is made editable, so the background button turns
        // on for it and stays off on the chapter page.
        title.page->GetBGFrame()->SetEditable(true);
        c.widget.slot_SetMenuData(title.page.get());
        QTRY_VERIFY(c.widget.GetToolBar()->btnAddText->isEnabled());
        QVERIFY(c.widget.GetToolBar()->btnCustomizeBG->isEnabled());
        // Customizing the thumbnail needs a thumbnail button selected on the title page; on the
        // chapter page it stays off even when one is selected.
        QVERIFY(!c.widget.GetToolBar()->btnCustomizeThumbnail->isEnabled());
        c.widget.FindPicItem(title.thumbButton)->setSelected(true);
        QTRY_VERIFY(c.widget.GetToolBar()->btnCustomizeThumbnail->isEnabled());
        c.widget.slot_SetMenuData(chapter.page.get());
        c.widget.FindPicItem(chapter.thumbButton)->setSelected(true);
        QTRY_VERIFY(!c.widget.GetToolBar()->btnCustomizeThumbnail->isEnabled());
        QVERIFY(!c.widget.GetToolBar()->btnCustomizeBG->isEnabled());
        // Switching menus off disables adding text.
        c.widget.slot_EnalbeMenuStateChanged(false);
        QTRY_VERIFY(!c.widget.GetToolBar()->btnAddText->isEnabled());
    }

    void theRatioQuestionDecides()
    {
        Page p(0);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        RecordingResponder responder;
        int answer = 0;
        // The responder answers every dialog with answer; 0 refuses the ratio switch.
        responder.onDialog = [&](QDialog*) { return answer; };
        // Makes the canvas ask before switching the ratio.
        CAppSetting::instance()->showSwitchDVDRatioMsg = true;
        QSignalSpy ratio(&c.widget, &VKMMenuEditWidget::signal_ChangeDVDRatio);
        QToolButton* button = c.widget.GetToolBar()->btnSwitchRatio;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(responder.dialogs.size(), 1);
        QVERIFY(!button->isChecked());
        QVERIFY(ratio.isEmpty());
        // Refused: the button is unchecked, no request is sent, and the page is still shown.
        QCOMPARE(c.widget.GetCurrentMenu(), p.page.get());

        answer = 1;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(ratio.size(), 1);
        QCOMPARE(ratio.last().at(0).value<DVDFrameRatio>(), DVD_RATIO_16_9);
        QVERIFY(button->isChecked());
        QCOMPARE(c.widget.GetDVDRatio(), DVD_RATIO_16_9);
        // The manager rebuilt the pages: nothing of the old one is kept.
        QCOMPARE(c.widget.GetCurrentMenu(), static_cast<CKMMenuItem*>(nullptr));
        // After an accepted switch the canvas drops the current page and every item under the
        // background item.
        QVERIFY(c.widget.GetBGItem()->childItems().isEmpty());
        bool wide = false;
        // slot_queryDVDFrameRatio now answers true, meaning 16:9.
        c.widget.slot_queryDVDFrameRatio(wide);
        QVERIFY(wide);
    }

    void theTreesNodeSelectsItsButton()
    {
        Page p(1);
        Canvas c;
        c.widget.slot_SetMenuData(p.page.get());
        CKMMenuContentNode node(0, nullptr);
        node.SetButton(p.thumbButton);
        c.widget.FindPicItem(p.next)->setSelected(true);
        // The node's button replaces the earlier selection, leaving only the thumbnail button
        // selected.
        c.widget.slot_ContentNodeSeletionChanged(&node);
        QCOMPARE(c.widget.GetScene()->selectedItems(),
                 QList<QGraphicsItem*>{c.widget.FindPicItem(p.thumbButton)});
        c.widget.slot_ContentNodeSeletionChanged(nullptr);
        // A null node leaves the selection as it was.
        QCOMPARE(c.widget.GetScene()->selectedItems().size(), 1);
        // A null page keeps nothing of the old one.
        c.widget.slot_SetMenuData(nullptr);
        // A null page clears the background item's children and the current page.
        QVERIFY(c.widget.GetBGItem()->childItems().isEmpty());
        QCOMPARE(c.widget.GetCurrentMenu(), static_cast<CKMMenuItem*>(nullptr));
    }

    void noMenuShowsThePictureAndTheExplanation()
    {
        QTemporaryDir dir;
        Page p(0);
        Canvas c;
        // Different colours and sizes for the two no-menu pictures, so the checks can tell which
        // one is shown.
        c.widget.SetNoMenuImage4x3(Solid(dir.filePath("nomenu4x3.png"), QSize(320, 240), Qt::darkGreen));
        c.widget.SetNoMenuImage16x9(Solid(dir.filePath("nomenu16x9.png"), QSize(427, 240), Qt::darkRed));
        c.widget.slot_SetMenuData(p.page.get());
        c.widget.slot_EnalbeMenuStateChanged(false);
        // With menus off, the background shows the 4:3 no-menu picture with a single white text
        // child marked by kNoMenuTextKey.
        QVERIFY(!c.widget.IsMenusEnabled());
        QCOMPARE(c.widget.GetBGItem()->GetFilePath(), dir.filePath("nomenu4x3.png"));
        const QList<QGraphicsItem*> children = c.widget.GetBGItem()->childItems();
        QCOMPARE(children.size(), 1);
        auto* text = dynamic_cast<QGraphicsTextItem*>(children.front());
        QVERIFY(text);
        QCOMPARE(text->data(VKMMenuEditWidget::kNoMenuTextKey).toString(), QString("NoMenuText"));
        QCOMPARE(text->defaultTextColor(), QColor(Qt::white));
        QVERIFY(text->toPlainText().startsWith("When you use \"No Menu\" style"));
        // A language change while menus are off sets the text again.
        text->setPlainText(QString());
        // The text was emptied just above so that its refill after LanguageChange can be seen.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&c.widget, &change);
        QVERIFY(text->toPlainText().startsWith("When you use \"No Menu\" style"));
        // The 16:9 view has its own picture and a 720 x 404 scene.
        c.widget.SetDVDRatio(DVD_RATIO_16_9);
        // RefreshScene after SetDVDRatio swaps in the 16:9 picture and a 720 x 404 scene.
        c.widget.RefreshScene();
        QCOMPARE(c.widget.GetBGItem()->GetFilePath(), dir.filePath("nomenu16x9.png"));
        QCOMPARE(c.widget.GetScene()->sceneRect(), QRectF(0, 0, 720, 404));
        c.widget.slot_EnalbeMenuStateChanged(true);
        // With menus back on, the page's six picture items are built again.
        QCOMPARE(c.Items<VKMMenuPicItem>().size(), 6);
    }
};

QTEST_MAIN(MenuCanvasTest)
#include "menu_canvas_test.moc"
