// The "Option" dialog: a list of page names beside the stack of pages.
#pragma once

#include "VBaseDialog.h"

class QDialogButtonBox;
class QListWidget;
class QStackedWidget;
class VKMPreferencePageWidget;

// A fixed-size VBaseDialog whose OK is the return button; the pages become children of its stack.
class VKMPreferenceDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMPreferenceDlg(QWidget* parent = nullptr);

    void addPage(VKMPreferencePageWidget* page);
    QListWidget* pageList() const { return lstPageNames_; }
    // Exposed, but widgets must go in through addPage: one added here directly gets no row, and
    // the dialog's unchecked casts would break on it.
    QStackedWidget* pages() const { return stwPages_; }
    QDialogButtonBox* buttonBox() const { return btnBox_; }

public slots:
    int exec() override;
    void accept() override;
    void on_lstPageNames_itemSelectionChanged();

protected:
    void changeEvent(QEvent* e) override;

private:
    QListWidget* lstPageNames_;
    QStackedWidget* stwPages_;
    QDialogButtonBox* btnBox_;
};
