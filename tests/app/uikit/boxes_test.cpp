// Every kind of message box the program raises, built as its callers build
// it and shown in the skin, with a short, a six-line, a twenty-line and a
// long-paragraph text: after layout the whole text shows inside the box,
// below its title bar, or the box has grown to the most the screen gives
// and the text scrolls to its last line. Each measurement is printed.
#include "ProgramSkin.h"
#include "RecordingResponder.h"
#include "VBaseDialog.h"
#include "VBaseTitleBar.h"
#include "VRichMessageBox.h"
#include "XwMessageBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QtTest>

#include <functional>

namespace {

// What one text part of a shown box needs and gets, in the box's pixels.
struct Measured {
    QString part;
    QSize box;
    QRect placed; // the box on the screen
    int needed = 0;       // height the whole text takes at the width it has
    int shown = 0;        // height of it that is on show
    int neededWidth = 0;  // its widest piece that cannot break
    int shownWidth = 0;
    int belowTitle = 0;   // room between the title bar and the first line
    bool scrollsToEnd = false; // what is not on show is reached by scrolling
};

QWidget* TitleOf(QDialog* box)
{
    if (auto* base = qobject_cast<VBaseDialog*>(box))
        return base->titleBar();
    return box->findChild<QWidget*>("windowTitle_frame");
}

// The scroll area that holds `w` (or is `w`), if any.
QAbstractScrollArea* ScrollerOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            return area;
    return nullptr;
}

bool ReachesTheEnd(QAbstractScrollArea* area, int hidden, int hiddenWidth)
{
    if (!area)
        return false;
    return area->verticalScrollBar()->maximum() >= hidden - 1 &&
           area->horizontalScrollBar()->maximum() >= hiddenWidth - 1;
}

Measured MeasureLabel(QDialog* box, QLabel* label)
{
    Measured m;
    m.part = label->objectName();
    m.box = box->size();
    m.placed = box->frameGeometry();
    m.needed = label->heightForWidth(label->width());
    m.neededWidth = label->minimumSizeHint().width();
    // Where the label puts its lines: aligned in its own rectangle.
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    const QRect text = QStyle::alignedRect(Qt::LeftToRight, vertical | Qt::AlignLeft,
                                           QSize(label->width(), m.needed), label->rect());
    const QRect seen = (label->visibleRegion() & text).boundingRect();
    m.shown = seen.height();
    m.shownWidth = seen.width();
    m.belowTitle = label->mapTo(box, text.topLeft()).y() - TitleOf(box)->geometry().bottom() - 1;
    m.scrollsToEnd = ReachesTheEnd(ScrollerOf(label), m.needed - m.shown, qMax(0, m.neededWidth - m.shownWidth));
    return m;
}

Measured MeasureBrowser(QDialog* box, QTextBrowser* browser)
{
    Measured m;
    m.part = browser->objectName();
    m.box = box->size();
    m.placed = box->frameGeometry();
    QWidget* view = browser->viewport();
    m.needed = qCeil(browser->document()->size().height());
    m.neededWidth = qCeil(browser->document()->size().width());
    const QRect seen = (view->visibleRegion() & view->rect()).boundingRect();
    m.shown = seen.height();
    m.shownWidth = seen.width();
    // The first line, where the document's margin puts it.
    const QRect first = browser->cursorRect(QTextCursor(browser->document()));
    m.belowTitle = view->mapTo(box, first.topLeft()).y() - TitleOf(box)->geometry().bottom() - 1;
    m.scrollsToEnd = ReachesTheEnd(browser, m.needed - m.shown, qMax(0, m.neededWidth - m.shownWidth));
    return m;
}

// Every text part on show in the box.
QList<Measured> Measure(QDialog* box)
{
    QList<Measured> parts;
    for (QLabel* label : box->findChildren<QLabel*>())
        if ((label->objectName() == "lblCaption" || label->objectName() == "text_label") &&
            label->isVisibleTo(box))
            parts << MeasureLabel(box, label);
    for (QTextBrowser* browser : box->findChildren<QTextBrowser*>())
        if (browser->isVisibleTo(box))
            parts << MeasureBrowser(box, browser);
    return parts;
}

// A picture of the box when DVDSTUDIO_SCREENSHOT_DIR names a folder.
void SaveShot(QWidget* box)
{
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString name = QTest::currentDataTag();
    name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    box->grab().save(folder + "/box-" + name + ".png");
}

QList<Measured> ShowAndMeasure(QDialog* box)
{
    box->show();
    if (!QTest::qWaitForWindowExposed(box))
        qWarning("box not exposed");
    QTest::qWait(20);
    const QList<Measured> parts = Measure(box);
    SaveShot(box);
    box->hide();
    return parts;
}

QString Html(const QString& text) { return text.toHtmlEscaped().replace('\n', "<br>"); }

using Raise = std::function<void(const QString& text)>;

} // namespace

class BoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyBoxShowsItsWholeText_data();
    void everyBoxShowsItsWholeText();
    void aBoxShownAgainTakesItsNewTextsSize();

private:
    QMap<QString, Raise> kinds_;
};

void BoxesTest::initTestCase()
{
    QVERIFY(programskin::Apply());

    auto caption = [](QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton def, int icon) {
        return [=](const QString& text) {
            VRichMessageBox box(nullptr, buttons, icon, VRichMessageBox::Caption);
            box.setDefaultButton(def);
            box.setText(text);
            box.exec();
        };
    };
    // A warning with Ok: the burn and output checks, a folder that would
    // not open, an unreadable video.
    kinds_["warning"] = caption(QDialogButtonBox::Ok, QDialogButtonBox::Ok, VRichMessageBox::Warning);
    // A question before an output, a burn or a cancel.
    kinds_["question"] = caption(QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No,
                                 VRichMessageBox::Warning);
    // The computer that could not be shut down; a start-up that failed.
    kinds_["critical"] = caption(QDialogButtonBox::Ok, QDialogButtonBox::Ok, VRichMessageBox::Critical);
    kinds_["notice"] = [](const QString& text) {
        VRichMessageBox::information(text, QDialogButtonBox::Ok, VRichMessageBox::Caption);
    };
    kinds_["remembered question"] = [](const QString& text) {
        bool answer = false;
        bool ask = true;
        VRichMessageBox::questionWithOption(answer, ask, text, QDialogButtonBox::Yes, QDialogButtonBox::No,
                                            VRichMessageBox::Warning, QDialogButtonBox::No);
    };
    // A burn the engine refused, with its reason under the caption.
    kinds_["warning with details"] = [](const QString& text) {
        VRichMessageBox box(nullptr, QDialogButtonBox::Ok, VRichMessageBox::Warning,
                            VRichMessageBox::Caption | VRichMessageBox::RichText);
        box.setDefaultButton(QDialogButtonBox::Ok);
        box.setText("Invalid DVD folder.");
        box.setRichText(Html(text));
        box.setMsgBoxWidth(520);
        box.exec();
    };
    // The files an import could not take.
    kinds_["import report"] = [](const QString& text) {
        VRichMessageBox box(nullptr, QDialogButtonBox::Ok, 2, 7);
        box.setIcon(0);
        box.setVisibleParts(2);
        box.setMsgBoxWidth(460);
        box.setRichText(Html(text));
        box.exec();
    };
    // An output that failed: stage, reason and log path.
    kinds_["output failure"] = [](const QString& text) {
        VRichMessageBox box(nullptr, QDialogButtonBox::Ok, VRichMessageBox::Information, VRichMessageBox::Caption);
        box.setIcon(VRichMessageBox::Critical);
        box.setVisibleParts(VRichMessageBox::RichText);
        box.findChild<QTextBrowser*>()->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box.setRichText(Html(text));
        box.setMsgBoxWidth(520);
        box.exec();
    };
    for (int type : {XwMessageBox::Information, XwMessageBox::Question, XwMessageBox::OpenOutput})
        kinds_[QString("plain box %1").arg(type)] = [type](const QString& text) {
            XwMessageBox box(nullptr, type, text);
            box.exec();
        };
}

void BoxesTest::everyBoxShowsItsWholeText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    const QString six = "These files of the project are missing:\n"
                        "/home/me/Videos/Summer holiday 2024/day one at the beach.mp4\n"
                        "/media/me/CARD/DCIM/100CANON/MVI_0421_stabilised_and_cut_for_the_family_evening.MOV\n"
                        "/home/me/Music/song.mp3\n"
                        "Put them back or remove them from the project, then start again.";
    QStringList lines{"No installed font can draw some characters of these texts; on the disc they would show "
                      "as empty boxes:"};
    for (int i = 1; i <= 18; ++i)
        lines << QString("Title %1 heading").arg(i);
    lines << "Output anyway?";
    QString paragraph;
    for (int i = 0; i < 40; ++i)
        paragraph += "The disc burner reported that the medium could not be written at this speed, so the "
                     "burn was stopped before anything was lost. ";
    // More lines than the screen holds, each a long name that cannot break.
    QStringList missing{"These files of the project are missing:"};
    for (int i = 1; i <= 45; ++i)
        missing << QString("/home/me/Videos/2026/clip_%1_of_the_family_summer_trip.mp4").arg(i, 2, 10, QChar('0'));
    const QMap<QString, QString> texts{{"short", "Invalid DVD folder."},
                                       {"six lines", six},
                                       {"twenty lines", lines.join('\n')},
                                       {"long paragraph", paragraph.trimmed()},
                                       {"45 long names", missing.join('\n')}};
    for (const QString& kind : kinds_.keys())
        for (const char* size : {"short", "six lines", "twenty lines", "long paragraph", "45 long names"})
            QTest::newRow(qPrintable(kind + ", " + size)) << kind << texts[QString(size)];
}

void BoxesTest::everyBoxShowsItsWholeText()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    RecordingResponder responder;
    QList<Measured> parts;
    responder.onDialog = [&](QDialog* box) {
        parts = ShowAndMeasure(box);
        return 0;
    };
    if (kind.startsWith("plain box")) {
        // Not run through the seam: shown as exec shows it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (QTest::qWaitForWindowExposed(box)) {
                QTest::qWait(20);
                parts = Measure(box);
                SaveShot(box);
            }
            box->reject();
        });
    }
    kinds_[kind](text);
    QVERIFY(!parts.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Measured& m : parts) {
        const bool whole = m.shown >= m.needed && m.shownWidth >= m.neededWidth;
        const QString verdict = whole ? "whole" : m.scrollsToEnd ? "scrolls" : "CUT";
        qInfo("%-22s %-10s box %4dx%-4d text needs %4d x %-4d shows %4d x %-4d first line %3d px below the title: %s",
              qPrintable(kind), qPrintable(m.part), m.box.width(), m.box.height(), m.needed, m.neededWidth, m.shown,
              m.shownWidth, m.belowTitle, qPrintable(verdict));
        QVERIFY2(m.belowTitle >= 4, qPrintable(m.part + " starts under or against the title bar"));
        QVERIFY2(screen.contains(m.placed), "not within the screen");
        QVERIFY2(verdict != "CUT", qPrintable(m.part + " is cut"));
        // A text that scrolls up and down keeps its whole width beside its
        // scroll bar: no line is cut at the edge, nothing scrolls sideways,
        // while the widest piece fits the most of the screen a box takes.
        if (m.shown < m.needed && m.neededWidth + 40 < screen.width() * 9 / 10)
            QVERIFY2(m.shownWidth >= m.neededWidth,
                     qPrintable(QString("%1 scrolls down and is cut at %2 of %3 px")
                                    .arg(m.part)
                                    .arg(m.shownWidth)
                                    .arg(m.neededWidth)));
        // A box scrolls only once it has taken most of the screen.
        if (!whole)
            QVERIFY2(m.box.height() >= screen.height() * 3 / 4 || m.box.width() >= screen.width() * 3 / 4,
                     qPrintable(m.part + " scrolls in a small box"));
    }
}

// One box run twice (a question, then a notice on the same box, as the
// chapter dialog does): grown for a long text, it is back to the skin's
// size for a short one, and grows again.
void BoxesTest::aBoxShownAgainTakesItsNewTextsSize()
{
    RecordingResponder responder;
    QList<QSize> sizes;
    responder.onDialog = [&](QDialog* box) {
        const QList<Measured> parts = ShowAndMeasure(box);
        for (const Measured& m : parts)
            if (m.shown < m.needed || m.shownWidth < m.neededWidth)
                qWarning("%s not whole", qPrintable(m.part));
        sizes << (parts.size() == 1 && parts[0].shown >= parts[0].needed ? parts[0].box : QSize());
        return 0;
    };
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QString("/home/me/Videos/clip %1.mp4").arg(i);
    VRichMessageBox box(nullptr, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        VRichMessageBox::Caption);
    box.setText(lines.join('\n'));
    box.exec();
    box.setStandardButtons(QDialogButtonBox::Ok);
    box.setText("Invalid DVD folder.");
    box.exec();
    box.setText(lines.join('\n'));
    box.exec();
    QCOMPARE(sizes.size(), 3);
    QVERIFY(sizes[0].isValid() && sizes[0].height() > 135);
    QCOMPARE(sizes[1], QSize(350, 135));
    QCOMPARE(sizes[2], sizes[0]);
}

QTEST_MAIN(BoxesTest)
#include "boxes_test.moc"
