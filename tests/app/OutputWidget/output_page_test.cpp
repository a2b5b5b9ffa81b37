// The output settings page on the real output manager: its form, what its
// controls write into the manager, and the checks before a start, each
// with its message and no start.
#include "ModalKeys.h"
#include "RecordingResponder.h"
#include "VKMOutputSettingPageWidget.h"
#include "VRichMessageBox.h"
#include "cappsetting.h"
#include "ckmoutputmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "test_environment.h"
#include "tessar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <sys/stat.h>

class OutputPageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void formAndDefaults();
    void controlsWriteTheManager();
    void estimateAndLabels();
    void refusedStarts_data();
    void refusedStarts();
    void statusFollowsTheTargets();
    void dvd9QuestionKeysSayNo_data();
    void dvd9QuestionKeysSayNo();
    void textNoFontDrawsIsNamedBeforeTheStart();

private:
    template <typename W>
    W* child(const char* name)
    {
        W* w = page_->findChild<W*>(name);
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    std::unique_ptr<CAppSetting> settings_;
    std::unique_ptr<CKMOutputMgr> manager_;
    std::unique_ptr<VKMOutputSettingPageWidget> page_;
    std::unique_ptr<RecordingResponder> responder_;
    QStringList messages_;
    double seconds_ = 0;
};

void OutputPageTest::init()
{
    settings_ = std::make_unique<CAppSetting>();
    manager_ = std::make_unique<CKMOutputMgr>(settings_.get());
    manager_->SetTVStandard(1);
    manager_->SetAudioChannels(6);
    manager_->SetDiscOutput(true);
    manager_->SetISOOutput(false);
    manager_->SetFolderOutput(true);
    manager_->SetOutputBitrate(4000);
    manager_->SetOutputPath(QString::fromStdString(testsupport::MakeTempDir("out put é")));
    page_ = std::make_unique<VKMOutputSettingPageWidget>();
    seconds_ = 0;
    connect(page_.get(), &VKMOutputSettingPageWidget::signal_QuerySourceDuration, this,
            [this](CBaseTime& t) { t = CBaseTime(seconds_); });
    page_->SetOutputMgr(manager_.get());
    messages_.clear();
    responder_ = std::make_unique<RecordingResponder>();
    // Message boxes answer No (Yes/No) or Ok; their texts are kept.
    responder_->onDialog = [this](QDialog* box) {
        QStringList texts;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        messages_ << texts.join('|');
        return 0;
    };
}

void OutputPageTest::cleanup()
{
    page_.reset();
    manager_.reset();
    settings_.reset();
    responder_.reset();
}

void OutputPageTest::formAndDefaults()
{
    QCOMPARE(child<QLineEdit>("edtDiscLabel")->text(), QString("My DVD"));
    QVERIFY(child<QLineEdit>("edtOutputPath")->isReadOnly());
    QVERIFY(child<QToolButton>("btnD5")->isChecked());
    // Loaded from the manager.
    QVERIFY(child<QRadioButton>("rbtnNTSC")->isChecked());
    QVERIFY(child<QRadioButton>("rbtnFive")->isChecked());
    QVERIFY(child<QCheckBox>("cbxFloder")->isChecked());
    QVERIFY(!child<QCheckBox>("cbxISO")->isChecked());
    QCOMPARE(child<QLineEdit>("edtOutputPath")->text(), manager_->GetOutputPath());
    QComboBox* q = child<QComboBox>("cbxOutputQuality");
    QCOMPARE(q->count(), 4);
    QCOMPARE(q->itemData(3).toInt(), 11);
    QCOMPARE(q->itemText(3), QString("Customize"));
    // The label takes letters, digits, '_', blanks and angle brackets only.
    QLineEdit* label = child<QLineEdit>("edtDiscLabel");
    label->clear();
    QTest::keyClicks(label, "a-b.c <D>_9#");
    QCOMPARE(label->text(), QString("abc <D>_9"));
}

void OutputPageTest::controlsWriteTheManager()
{
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    // Without a burner manager there is no drive: no disc target.
    QVERIFY(!child<QCheckBox>("cbxDisc")->isEnabled());
    QVERIFY(!child<QCheckBox>("cbxDisc")->isChecked());
    QVERIFY(!manager_->IsDiscOutput());
    QTest::mouseClick(child<QRadioButton>("rbtnPAL"), Qt::LeftButton);
    QCOMPARE(manager_->GetTVStandard(), 0);
    QTest::mouseClick(child<QRadioButton>("rbtnMono"), Qt::LeftButton);
    QCOMPARE(manager_->GetAudioChannels(), 1);
    QTest::mouseClick(child<QRadioButton>("rbtnStereo"), Qt::LeftButton);
    QCOMPARE(manager_->GetAudioChannels(), 2);
    QTest::mouseClick(child<QCheckBox>("cbxISO"), Qt::LeftButton);
    QVERIFY(manager_->IsISOOutput());
    QTest::mouseClick(child<QCheckBox>("cbxFloder"), Qt::LeftButton);
    QVERIFY(!manager_->IsFolderOutput());
    // A folder chosen by Browse goes to the edit and the manager.
    const QString chosen = QString::fromStdString(testsupport::MakeTempDir("chosen"));
    responder_->files = QStringList{chosen};
    QTest::mouseClick(child<QToolButton>("btnBrowse"), Qt::LeftButton);
    QCOMPARE(manager_->GetOutputPath(), chosen);
    QCOMPARE(child<QLineEdit>("edtOutputPath")->text(), chosen);
    // Quality: High sends 6000 kbit/s; a stored rate outside 2-10 becomes 4.
    QComboBox* q = child<QComboBox>("cbxOutputQuality");
    q->setCurrentIndex(q->findData(6));
    QCOMPARE(manager_->GetOutputBitrate(), 6000);
    page_->hide();
    manager_->SetOutputBitrate(12000);
    page_->show();
    QCOMPARE(manager_->GetOutputBitrate(), 4000);
    QCOMPARE(q->currentData().toInt(), 4);
}

void OutputPageTest::estimateAndLabels()
{
    seconds_ = 3600;
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    QCOMPARE(child<QLabel>("lblOutputSize")->text(), QString("Estimated size: 1.8G/4.7G"));
    QTest::mouseClick(child<QToolButton>("btnD9"), Qt::LeftButton);
    QCOMPARE(child<QLabel>("lblOutputSize")->text(), QString("Estimated size: 1.8G/8.5G"));
    QCOMPARE(page_->estimatedSize(), qint64(1800000000));
    // A clip added while the page was hidden: shown again, the page weighs
    // the project as it is now, without waiting for Start.
    page_->hide();
    seconds_ = 2 * 3600 + 20 * 60;
    page_->show();
    QCOMPARE(child<QLabel>("lblOutputSize")->text(), QString("Estimated size: 4.2G/8.5G"));
    QCOMPARE(page_->estimatedSize(), qint64(4200000000));
    page_->hide();
    seconds_ = 3600;
    page_->show();
    QCOMPARE(child<QLabel>("lblOutputSize")->text(), QString("Estimated size: 1.8G/8.5G"));
    QCOMPARE(child<QLabel>("lblRatioInfo")->text(),
             QString("DVD Screen Ratio:  ") + (manager_->GetDVDRatio() ? "16:9" : "4:3"));
    QVERIFY(child<QLabel>("lblPlayBackStart")->text().startsWith("Playback Start from: "));
    QVERIFY(child<QLabel>("lblPlayBackMode")->text().startsWith("Playback Mode: "));
    // The menu page changes the playback while this page is hidden: shown
    // again, the summary says what the disc will get.
    page_->hide();
    manager_->SetPlaybackStart(1);
    manager_->SetPlayMode(2);
    page_->show();
    QCOMPARE(child<QLabel>("lblPlayBackStart")->text(), QString("Playback Start from: First title"));
    QCOMPARE(child<QLabel>("lblPlayBackMode")->text(), QString("Playback Mode: Play all titles in a continuous loop"));
    page_->hide();
    manager_->SetPlaybackStart(0);
    manager_->SetPlayMode(0);
    page_->show();
    QCOMPARE(child<QLabel>("lblPlayBackStart")->text(), QString("Playback Start from: Main Menu"));
    QCOMPARE(child<QLabel>("lblPlayBackMode")->text(), QString("Playback Mode: Play single title"));
}

void OutputPageTest::refusedStarts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("iso");
    QTest::addColumn<QString>("message");
    const QString out = QString::fromStdString(testsupport::MakeTempDir("target"));
    QTest::newRow("empty path") << "" << 0.0 << false << "Output Path provided does not exist.";
    // A missing folder is made (the default one on a new account), and the
    // start goes on to the build; one that cannot be made is named.
    QTest::newRow("missing folder is made") << out + "/new/sub" << 0.0 << true << "The DVD project could not be built.";
    testsupport::WriteFile((out + "/plain").toStdString(), "x");
    QTest::newRow("folder that cannot be made")
        << out + "/plain/sub" << 0.0 << false << "The output folder " + out + "/plain/sub could not be created.";
    // A folder whose name is not UTF-8 reaches the page with U+FFFD in it:
    // refused, and no look-alike folder is made, nor one inside it.
    const QByteArray latin1 = QFile::encodeName(out) + "/caf\xe9";
    ::mkdir(latin1.constData(), 0755);
    const QString bad = QFile::decodeName(latin1);
    const QString refused = "The output folder cannot be used: the name of the folder " + bad + " is not valid UTF-8";
    QTest::newRow("folder name not UTF-8") << bad << 0.0 << false << refused;
    QTest::newRow("inside a folder whose name is not UTF-8") << bad + "/disc" << 0.0 << false << refused;
    // 9 GB at 4 Mbit/s: the DVD9 question, answered No.
    QTest::newRow("over DVD9, No") << out << 18000.0 << false << "larger than the DVD9 standard";
    // No free disk holds 500 TB.
    QTest::newRow("free space") << out << 1e9 << false << "The remaining space of the disk is not enough";
    // Nothing to build: the error is shown, nothing starts.
    QTest::newRow("failed build") << out << 0.0 << true << "The DVD project could not be built.";
}

void OutputPageTest::refusedStarts()
{
    QFETCH(QString, path);
    QFETCH(double, seconds);
    QFETCH(bool, iso);
    QFETCH(QString, message);
    seconds_ = seconds;
    // Yes to the DVD9 question, so the free space check is reached.
    if (seconds > 1e6)
        responder_->onDialog = [this](QDialog* box) {
            QStringList texts;
            for (QLabel* l : box->findChildren<QLabel*>())
                texts << l->text();
            messages_ << texts.join('|');
            return texts.join('|').contains("DVD9") ? 1 : 0;
        };
    manager_->SetOutputPath(path);
    page_->SetOutputMgr(manager_.get());
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    if (iso)
        QTest::mouseClick(child<QCheckBox>("cbxISO"), Qt::LeftButton);
    int started = 0;
    connect(page_.get(), &VKMOutputSettingPageWidget::signal_StartOutputProject, this, [&] { ++started; });
    QTest::mouseClick(child<QToolButton>("btnOutput"), Qt::LeftButton);
    QCOMPARE(started, 0);
    QVERIFY2(!messages_.isEmpty() && messages_.last().contains(message), qPrintable(messages_.join(" / ")));
    QVERIFY(page_->isVisible());
    if (message.contains("not valid UTF-8"))
        QVERIFY(!QFileInfo::exists(path.left(path.indexOf(QChar::ReplacementCharacter) + 1)));
    else if (!path.isEmpty() && !message.contains("could not be created"))
        QVERIFY(QFileInfo(path).isDir());
}

void OutputPageTest::statusFollowsTheTargets()
{
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    QToolButton* start = child<QToolButton>("btnOutput");
    QTRY_VERIFY(start->isEnabled());
    QTest::mouseClick(child<QCheckBox>("cbxFloder"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!start->isEnabled(), 10000);
    QTest::mouseClick(child<QCheckBox>("cbxISO"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
}

void OutputPageTest::dvd9QuestionKeysSayNo_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// 9 GB at 4 Mbit/s: the real DVD9 question, answered by a key, stops the start.
void OutputPageTest::dvd9QuestionKeysSayNo()
{
    QFETCH(int, key);
    seconds_ = 18000.0;
    // The question runs for real; a box after it (the start went on) is closed.
    int boxes = 0;
    responder_->onDialog = [&boxes](QDialog*) { return boxes++ == 0 ? -1 : 0; };
    manager_->SetOutputPath(QString::fromStdString(testsupport::MakeTempDir("target")));
    page_->SetOutputMgr(manager_.get());
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    int started = 0;
    connect(page_.get(), &VKMOutputSettingPageWidget::signal_StartOutputProject, this, [&] { ++started; });
    auto seen = modalkeys::PressWhenShown(key);
    QTest::mouseClick(child<QToolButton>("btnOutput"), Qt::LeftButton);
    QVERIFY(seen->pressed);
    QVERIFY2(!seen->leftOpen, "the key answered nothing");
    QVERIFY2(seen->caption.contains("larger than the DVD9 standard"), qPrintable(seen->caption));
    QCOMPARE(seen->focused.remove(QLatin1Char('&')), QString("No"));
    QCOMPARE(started, 0);
    QCOMPARE(boxes, 1);
}

// A caption holding a character no installed font has would be burnt as an
// empty box: the start asks first, naming the text and the character, and
// No leaves the page with nothing started.
void OutputPageTest::textNoFontDrawsIsNamedBeforeTheStart()
{
    CKMProjectData project;
    auto* show = new CKMPicGroupItem();
    auto* picture = new CKMPicItem();
    picture->SetText(QString::fromUtf8("Κύριο μενού ") + QChar(0x0378));
    show->InsertPicture(picture, 0);
    project.AddTitle(0)->AddSource(show);
    manager_->SetProjectData(&project);
    page_->show();
    QVERIFY(QTest::qWaitForWindowExposed(page_.get()));
    int started = 0;
    connect(page_.get(), &VKMOutputSettingPageWidget::signal_StartOutputProject, this, [&] { ++started; });
    QTest::mouseClick(child<QToolButton>("btnOutput"), Qt::LeftButton);
    QCOMPARE(started, 0);
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(QString::fromUtf8("Κύριο μενού ") + QChar(0x0378)) &&
                 messages_[0].contains("(U+0378)") && messages_[0].contains("empty boxes"),
             qPrintable(messages_[0]));

    // Readable again: no question, the start goes on (to the build).
    picture->SetText(QString::fromUtf8("Κύριο μενού"));
    QTest::mouseClick(child<QToolButton>("btnOutput"), Qt::LeftButton);
    QVERIFY2(!messages_.last().contains("empty boxes"), qPrintable(messages_.join(" / ")));
    manager_->SetProjectData(nullptr);
}

QTEST_MAIN(OutputPageTest)
#include "output_page_test.moc"
