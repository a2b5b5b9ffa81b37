// In the real main window: an output cancelled while its titles are made
// leaves nothing behind and the next output runs; that output's folder is
// then weighed against the burn page's estimate, on a noise-filled title
// that makes the encoder spend its whole rate.
#include "OutputRoad.h"

using namespace road;

class OutputEstimateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cancelDuringTitlesLeavesNothing();
    void nextOutputMatchesTheEstimate();

private:
    Program program_;
    QTemporaryDir media_;
};

void OutputEstimateTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
    const QString clip = media_.filePath("noise.mkv");
    QVERIFY(MakeClip(clip, 60, "color=c=gray:s=352x288:r=25", "noise=alls=60:allf=t+u"));
    QVERIFY(program_.ImportTitles({clip}));
    QVERIFY(program_.ChooseTemplate(-1)); // "No Menu"
    QVERIFY(program_.OpenBurnPage());
    program_.pageChild<QRadioButton>("rbtnPAL")->click();
    program_.pageChild<QRadioButton>("rbtnStereo")->click();
    auto* quality = program_.pageChild<QComboBox>("cbxOutputQuality");
    quality->setCurrentIndex(quality->findData(4));
    QCOMPARE(quality->currentText(), QString("Normal Quality"));
}

void OutputEstimateTest::cancelDuringTitlesLeavesNothing()
{
    const QString out = program_.dir.path() + "/cancelled";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, true, true));
    program_.captions.clear();
    // Abort while titles are made: No first (it runs on), then Yes.
    program_.answers["Do you want to cancel output?"] = {0, 1};
    DialogScript script;
    ProgressWatch watch;
    watch.Attach(script, program_);
    int aborts = 0;
    bool runningAfterNo = false;
    QElapsedTimer sinceNo;
    script.Watch([&] {
        VKMOutputProgressDlg* dlg = program_.progress();
        if (!dlg->isVisible() || dlg->findChild<QLabel*>("lblProcessInfo")->text() != "Creating Titles")
            return;
        auto* abort = dlg->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort);
        if (aborts == 0) {
            ++aborts;
            abort->click();
            sinceNo.start();
        } else if (aborts == 1 && sinceNo.elapsed() > 300) {
            runningAfterNo = true; // still making titles after the No
            ++aborts;
            abort->click();
        }
    });
    QVERIFY(program_.StartOutput());
    script.ClearWatchers();
    QCOMPARE(program_.captions, (QStringList{"Do you want to cancel output?", "Do you want to cancel output?",
                                             "Output task canceled"}));
    QCOMPARE(aborts, 2);
    QVERIFY(runningAfterNo);
    QVERIFY(!program_.progress()->isVisible());
    // No VIDEO_TS, no image, no partial file.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(!program_.main->converter()->GetTaskInfo(0));
}

void OutputEstimateTest::nextOutputMatchesTheEstimate()
{
    const QString out = program_.dir.path() + "/weighed";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    DialogScript script;
    ProgressWatch watch;
    watch.Attach(script, program_, program_.main->converter());
    QVERIFY(program_.StartOutput());
    script.ClearWatchers();
    QCOMPARE(program_.captions, QStringList{"Output task complete"});
    QVERIFY(watch.sawTaskZero);
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString videoTs = out + "/" + folders.first() + "/VIDEO_TS";
    const double bytes = BytesBelow(videoTs);
    // 60 s at 4 Mbit/s; the estimate counts the video rate only.
    const double estimate = program_.page()->estimatedSize();
    QVERIFY2(estimate > 29e6 && estimate < 31e6, qPrintable(QString::number(estimate)));
    const double ratio = bytes / estimate;
    qInfo("VIDEO_TS %.0f bytes, estimate %.0f bytes, ratio %.3f", bytes, estimate, ratio);
    QVERIFY2(ratio >= 0.95 && ratio <= 1.12, qPrintable(QString::number(ratio)));
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    app.sendMessage("Are you there?", 1000);
    OutputEstimateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_estimate_test.moc"
