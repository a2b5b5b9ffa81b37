// One page of the "Option" dialog: loads its controls from the settings on
// every opening and applies them on OK.
#pragma once

#include <QString>
#include <QWidget>

class VKMPreferencePageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMPreferencePageWidget(QWidget* parent = nullptr);

    virtual void loadSettings() = 0;
    virtual void saveSettings() = 0;
    virtual QString pageName() const { return pageName_; }
    virtual int pageId() const { return pageId_; }

protected:
    // Sets the page's texts and name; run at construction and on every
    // change of language.
    virtual void retranslateUi() = 0;
    void changeEvent(QEvent* e) override;

    int pageId_ = 0;
    QString pageName_;
};
