// The program's side of a parity test: the project, its sources, the shipped
// templates and the menus wired as the main window wires them, a photo-like
// picture, and a menu text typed over on the canvas as the user types.
#pragma once

#include "VKMMenuEditWidget.h"
#include "VKMMenuTextItem.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmprojectdata.h"
#include "disc_road.h"
#include "private_home.h"
#include "test_environment.h"

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QResource>
#include <QTest>
#include <QTextCursor>

namespace parity {

// A photo-like picture: smooth colours with a few large blocks, which the
// encoder keeps well, so what differs is placement, not detail.
inline QImage Photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 120 * x / w, 60 + 100 * y / h, 150 - 90 * x / w));
    QPainter p(&image);
    p.fillRect(QRect(w / 8, h / 6, w / 4, h / 4), QColor(200, 60, 50));
    p.fillRect(QRect(w / 2, h / 2, w / 3, h / 3), QColor(230, 220, 90));
    return image;
}

// The main menu's heading as the template writes it, or null.
inline CKMMenuText* TemplateHeading(CKMMenuItem* main)
{
    for (CKMMenuVisibleElem* e : main->GetElements(KM_ELEM_TEXT))
        if (static_cast<CKMMenuText*>(e)->GetText() == "My DVD")
            return static_cast<CKMMenuText*>(e);
    return nullptr;
}

// A text of the menu canvas typed over as the user types: clicked into,
// its characters replaced by `text` (Backspace for none), the editing
// ended by a click on the page's background.
inline void TypeOver(VKMMenuEditWidget& canvas, CKMMenuText* label, const QString& text)
{
    QGraphicsView* view = canvas.GetView();
    VKMMenuTextItem* item = canvas.FindTextItem(label);
    ASSERT_TRUE(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(item->mapToScene(item->GetInnerRect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(item->textCursor().hasSelection(), 5000);
    if (text.isEmpty())
        QTest::keyClick(view->viewport(), Qt::Key_Backspace);
    else
        for (const QChar ch : text) {
            // Typed as a keyboard layout sends it: the character's text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view->viewport(), &press);
            QApplication::sendEvent(view->viewport(), &release);
        }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(QPointF(4, 4)));
    QApplication::processEvents();
}

// A parity suite's start: a private home, the Preview page's sound sent
// nowhere, the application, the program's own pictures (the black frames a
// slideshow is laid on), the engine, and a folder of two photos
// ("a-photo.png" and its mirror "b-photo.png"), which it gives.
inline std::string OpenParitySuite(const char* name, DiscEngine& road)
{
    testsupport::UsePrivateHome((std::string(name) + "-home").c_str());
    setenv("VINDEL_AUDIO", "null", 1);
    testsupport::TestApplication(name);
    EXPECT_TRUE(QResource::registerResource(QString::fromStdString(testsupport::ProgramFolder() + "/skin.rcc")));
    road.Open();
    const std::string pictures = testsupport::MakeTempDir((std::string(name) + " pictures").c_str());
    Photo(800, 600).save(QString::fromStdString(pictures + "/a-photo.png"));
    Photo(800, 600).mirrored(true, false).save(QString::fromStdString(pictures + "/b-photo.png"));
    return pictures;
}

} // namespace parity
