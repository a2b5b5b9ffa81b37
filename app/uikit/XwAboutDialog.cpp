#include "XwAboutDialog.h"

#include "cappsetting.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

XwAboutDialog::XwAboutDialog(QWidget* parent) : XwDialog(parent, false)
{
    auto* column = new QVBoxLayout(contentFrame());
    column->setObjectName("verticalLayout_2");
    auto* frame3 = new QFrame(contentFrame());
    frame3->setObjectName("frame_3");
    auto* row = new QHBoxLayout(frame3);
    row->setObjectName("horizontalLayout");
    row->setSpacing(14);
    auto* logo = new QFrame(frame3);
    logo->setObjectName("logo_frame");
    auto* frame = new QFrame(frame3);
    frame->setObjectName("frame");
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName("verticalLayout_3");
    inner->setSpacing(6);
    auto* frame2 = new QFrame(frame);
    frame2->setObjectName("frame_2");
    auto* form = new QFormLayout(frame2);
    form->setObjectName("formLayout");
    form->setContentsMargins(0, 0, 0, 0);
    QLabel* homePage = MakeLabel(frame2, "homePage_label");
    QLabel* support = MakeLabel(frame2, "support_label");
    for (QLabel* l : {homePage, support})
        l->setOpenExternalLinks(true);
    QLabel* homePageName = MakeLabel(frame2, "label", tr("HomePage:"));
    QLabel* supportName = MakeLabel(frame2, "label_2", tr("Support:"));
    form->addRow(homePageName, homePage);
    form->addRow(supportName, support);
    QLabel* copyright = MakeLabel(frame, "copyRight_label");
    auto* frame4 = new QFrame(frame);
    frame4->setObjectName("frame_4");
    auto* versionColumn = new QVBoxLayout(frame4);
    versionColumn->setObjectName("verticalLayout_4");
    versionColumn->setContentsMargins(0, 0, 0, 0);
    auto* versionRow = new QHBoxLayout;
    versionRow->setObjectName("horizontalLayout_2");
    QLabel* version = MakeLabel(frame4, "version_label");
    versionRow->addWidget(MakeLabel(frame4, "label_3", tr("Version:")));
    versionRow->addWidget(version, 1);
    versionColumn->addLayout(versionRow);
    inner->addWidget(frame2);
    inner->addWidget(copyright);
    inner->addWidget(frame4);
    row->addWidget(logo);
    row->addWidget(frame, 1);
    column->addWidget(frame3);

    CAppSetting* settings = CAppSetting::instance();
    support->setText(settings->getSupportEmailLink());
    homePage->setText(settings->getCompanyURLLink());
    copyright->setText(settings->copyright);
    version->setText(settings->getVersion());
    // A product without these addresses shows no empty rows.
    homePageName->setVisible(!settings->companyURL.isEmpty());
    homePage->setVisible(!settings->companyURL.isEmpty());
    supportName->setVisible(!settings->supportEmail.isEmpty());
    support->setVisible(!settings->supportEmail.isEmpty());
    setTitle("AboutUs");
}
