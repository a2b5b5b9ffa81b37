// The rules the estimate strip and the output page share: the quality list,
// the custom rate entry and the size text.
#pragma once

#include <QString>
#include <QtGlobal>

class CKMOutputMgr;
class QComboBox;

// Appends the Low, Normal, High and "Customize" entries (data 2, 4, 6 and
// customData), texts left empty for the caller's translation.
void KMFillQualityCombo(QComboBox* combo, int customData);
// Sets the translated texts of the four standard entries, found by data.
void KMRetranslateQualityCombo(QComboBox* combo, int customData);
// Makes the entry with data `rate` current, adding "<rate> Mbps" as the one
// custom entry behind the standard ones when there is none.
void KMSelectQualityEntry(QComboBox* combo, int rate, int customData);
// Runs the custom quality dialog: accepted selects (or adds) its rate,
// rejected returns the combo to `currentQuality`.
void KMAskCustomQuality(QComboBox* combo, int currentQuality, int customData);
// A current entry chosen: its rate becomes `quality` when it is a real rate
// (9 or less, so never "Customize") and differs; then true, and the manager,
// when there is one, gets it in kbit/s.
bool KMTakeQualityEntry(QComboBox* combo, int index, int& quality, CKMOutputMgr* manager);
// The manager's rate in Mbit/s when shown; outside 2 to 10 it is set to 4.
int KMCheckStoredQuality(CKMOutputMgr* manager);
// Bytes for a running time at a video rate in Mbit/s.
qint64 KMEstimateBytes(double seconds, int quality);
// "350M/4.7G", "4.4G/4.7G", "12G/8.5G": factor 0.5 is D5, 1.0 D9.
QString KMEstimateText(qint64 bytes, double discFactor);
