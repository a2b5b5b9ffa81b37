/*
 * Keeps a quality combo box in step with an output bitrate stored in kbit/s. Each entry carries
 * its rate in Mbit/s as item data, and a caller-chosen `customData` value marks the "Customize"
 * entry. Fill adds blank entries that retranslate later names by their data. Selecting, the custom
 * dialog and taking an entry move a rate between the combo and the output manager, replacing any
 * earlier added rate entry at the end. The estimate helpers turn a rate into a size text.
 */
#include "km_quality_combo.h"

#include "VKMCustomDVDQualityDlg.h"
#include "ckmoutputmgr.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {
bool IsStandardEntry(int data, int customData)
{
    // The custom data counts as standard, so the "Customize" entry is never removed as an added
    // rate entry.
    return data == 2 || data == 4 || data == 6 || data == customData;
}
} // namespace

void KMFillQualityCombo(QComboBox* combo, int customData)
{
    for (int data : {2, 4, 6, customData})
        combo->addItem(QString(), data);
}

void KMRetranslateQualityCombo(QComboBox* combo, int customData)
{
    const struct {
        int data;
        const char* text;
    } entries[] = {{2, QT_TRANSLATE_NOOP("VKMCalcOutputWidget", "Low Quality")},
                   {4, QT_TRANSLATE_NOOP("VKMCalcOutputWidget", "Normal Quality")},
                   {6, QT_TRANSLATE_NOOP("VKMCalcOutputWidget", "High Quality")},
                   {customData, QT_TRANSLATE_NOOP("VKMCalcOutputWidget", "Customize")}};
    for (const auto& e : entries) {
        // Entries are found by data, not position, so an added "<rate> Mbps" entry keeps its text
        // and a missing entry is skipped.
        const int index = combo->findData(e.data);
        if (index >= 0)
            combo->setItemText(index, QCoreApplication::translate("VKMCalcOutputWidget", e.text));
    }
}

void KMSelectQualityEntry(QComboBox* combo, int rate, int customData)
{
    int index = combo->findData(rate);
    if (index < 0) {
        const int last = combo->count() - 1;
        // Only a non-standard last entry is dropped. With entries 2, 4, 6, custom and 8, selecting
        // rate 5 removes the 8 entry and adds "5 Mbps" in its place.
        if (last >= 0 && !IsStandardEntry(combo->itemData(last).toInt(), customData))
            combo->removeItem(last);
        combo->addItem(QString::number(rate) + QStringLiteral(" Mbps"), rate);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

void KMAskCustomQuality(QComboBox* combo, int currentQuality, int customData)
{
    VKMCustomDVDQualityDlg dialog;
    // On reject, `findData` gives -1 when `currentQuality` has no entry, and Qt then clears the
    // selection.
    if (dialog.exec() == QDialog::Accepted)
        KMSelectQualityEntry(combo, dialog.GetBitRate(), customData);
    else
        combo->setCurrentIndex(combo->findData(currentQuality));
}

bool KMTakeQualityEntry(QComboBox* combo, int index, int& quality, CKMOutputMgr* manager)
{
    if (index < 0)
        return false;
    const int rate = combo->itemData(index).toInt();
    // Any rate above 9 is refused, and so is an unchanged one, so the manager is written only on a
    // real change.
    if (rate > 9 || rate == quality)
        return false;
    quality = rate;
    if (manager)
        manager->SetOutputBitrate(quality * 1000);
    return true;
}

int KMCheckStoredQuality(CKMOutputMgr* manager)
{
    // Integer division truncates: 4999 reads as 4, and 1500 reads as 1, which falls outside the
    // range and is reset.
    const int rate = manager->GetOutputBitrate() / 1000;
    if (rate >= 2 && rate <= 10)
        return rate;
    // Any stored rate outside 2 to 10 Mbit/s, zero included, is replaced by 4000 kbit/s, and the
    // combo shows 4.
    manager->SetOutputBitrate(4000);
    return 4;
}

qint64 KMEstimateBytes(double seconds, int quality)
{
    // Mbit/s times 0.125 gives decimal megabytes per second. For example, 3600 s at 4 Mbit/s gives
    // 3600 × 500000 = 1,800,000,000 bytes.
    return static_cast<qint64>(seconds * (quality * 0.125 * 1000000));
}

QString KMEstimateText(qint64 bytes, double discFactor)
{
    const qint64 megabytes = bytes / 1000000;
    // Above 1000 MB the size is shown in gigabytes to two significant digits, so 4,400,000,000
    // bytes gives "4.4G". Otherwise it is whole megabytes, so 350,000,000 gives "350M".
    QString text = megabytes > 1000 ? QString::number(bytes / 1000000000.0, 'g', 2) + QStringLiteral("G/")
                                    : QString::number(megabytes) + QStringLiteral("M/");
    // Twice the factor, truncated, equals 1 only for factors from 0.5 up to just below 1.0, which
    // choose 4.7G. Every other factor shows 8.5G.
    text += static_cast<int>(discFactor * 2) == 1 ? QStringLiteral("4.7G") : QStringLiteral("8.5G");
    return text;
}
