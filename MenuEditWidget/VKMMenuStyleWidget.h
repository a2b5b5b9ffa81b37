// The template gallery of the menu page.
#pragma once

#include "dvdpattern.h"
#include <QString>
#include <QWidget>

class VKMMenuStyleWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMMenuStyleWidget(QWidget* parent = nullptr);
    void SetNoMenuImage4x3(const QString& path) { noMenu4x3_ = path; }
    void SetNoMenuImage16x9(const QString& path) { noMenu16x9_ = path; }

signals:
    void signal_queryStyleList();
    // A receiver can write the current style through the SinglePatternID**; the emitter sees it
    // after emit only over a direct connection.
    void signal_queryCurStyle(SinglePatternID**);
    void signal_switchStyle(const SinglePatternID&);
    void signal_setEnableMenus(bool);
    // The bool is taken by reference for a receiver to set before emit returns.
    void signal_queryEnableMenuState(bool&);

public slots:
    void slot_EnalbeMenuStateChanged(bool);
    void slot_MenuStyleChanged(SinglePatternID*);

private:
    QString noMenu4x3_;
    QString noMenu16x9_;
};
