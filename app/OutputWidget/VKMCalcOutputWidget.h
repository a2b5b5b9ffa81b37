// The disc-size estimate below the source and menu pages.
#pragma once

#include "cbasetime.h"

#include <QFrame>

class CKMOutputMgr;
class QComboBox;
class QLabel;
class QToolButton;
class VKMEstimateBar;

class VKMCalcOutputWidget : public QFrame {
    Q_OBJECT
public:
    explicit VKMCalcOutputWidget(QWidget* parent = nullptr);

    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    // The duration and quality slots already call this; other changes need an explicit call.
    void UpdateEstimate();
    void Retranslate();
    VKMEstimateBar* estimateBar() const { return frameEstimate_; }
    qint64 estimatedSize() const { return estimate_; }

public slots:
    void on_cbxQuality_activated(int index);
    void on_cbxQuality_currentIndexChanged(int index);
    void on_btnD5_toggled(bool);
    void on_btnD9_toggled(bool);
    void slot_SourceDurationChanged(CBaseTime duration);
    void slot_MenuDurationChanged(CBaseTime duration);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void SetDiscFactor(double factor);

    // Ruler scale and size-text factor: 0.5 for single layer, 1.0 for dual layer. The constructor
    // sets it to 0.5.
    double discFactor_ = 0.0;
    // The last result of KMEstimateBytes, returned by estimatedSize.
    qint64 estimate_ = 0;
    CBaseTime sourceDuration_;
    CBaseTime menuDuration_;
    // Current quality rate, taken from the combo or the manager.
    int quality_ = 0;
    // Not owned and may stay null; disc and quality changes then stay local to the strip.
    CKMOutputMgr* outputMgr_ = nullptr;
    VKMEstimateBar* frameEstimate_;
    QLabel* lblSize_;
    QToolButton* btnD5_;
    QToolButton* btnD9_;
    QComboBox* cbxQuality_;
};
