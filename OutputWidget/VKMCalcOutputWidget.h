// The disc-size estimate below the source and menu pages.
#pragma once

#include "cbasetime.h"

#include <QWidget>

class CKMOutputMgr;
class VKMEstimateBar;

class VKMCalcOutputWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMCalcOutputWidget(QWidget* parent = nullptr);

    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    // Returns the bar the constructor made as a child of this widget; it is never null after
    // construction.
    VKMEstimateBar* estimateBar() const { return bar_; }

public slots:
    void slot_SourceDurationChanged(CBaseTime duration);
    void slot_MenuDurationChanged(CBaseTime duration);

protected:
    void showEvent(QShowEvent* e) override;

private:
    CKMOutputMgr* outputMgr_ = nullptr;
    // Created in the constructor, so it needs no default initializer.
    VKMEstimateBar* bar_;
};
