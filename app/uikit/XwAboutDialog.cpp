#include "XwAboutDialog.h"

#include "cappsetting.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Creates a label owned by parent, with the given object name and text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

XwAboutDialog::XwAboutDialog(QWidget* parent) : XwDialog(parent, false)
{
    // The logo on the left; on the right the product's name, its version,
    // the addresses the product has and the copyright, one under another.
    auto* column = new QVBoxLayout(contentFrame());
    column->setObjectName("verticalLayout_2");
    column->setContentsMargins(0, 0, 0, 0);
    auto* frame3 = new QFrame(contentFrame());
    frame3->setObjectName("frame_3");
    auto* row = new QHBoxLayout(frame3);
    row->setObjectName("horizontalLayout");
    row->setContentsMargins(0, 0, 0, 0);
    // 18 pixels between the logo and the text column.
    row->setSpacing(18);
    auto* logo = new QFrame(frame3);
    logo->setObjectName("logo_frame");
    auto* frame = new QFrame(frame3);
    frame->setObjectName("frame");
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName("verticalLayout_3");
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    QLabel* name = MakeLabel(frame, "name_label");
    auto* frame4 = new QFrame(frame);
    frame4->setObjectName("frame_4");
    auto* versionColumn = new QVBoxLayout(frame4);
    versionColumn->setObjectName("verticalLayout_4");
    versionColumn->setContentsMargins(0, 0, 0, 0);
    auto* versionRow = new QHBoxLayout;
    versionRow->setObjectName("horizontalLayout_2");
    versionRow->setSpacing(6);
    QLabel* version = MakeLabel(frame4, "version_label");
    versionRow->addWidget(MakeLabel(frame4, "label_3", tr("Version:")));
    versionRow->addWidget(version, 1);
    versionColumn->addLayout(versionRow);
    auto* frame2 = new QFrame(frame);
    frame2->setObjectName("frame_2");
    auto* form = new QFormLayout(frame2);
    form->setObjectName("formLayout");
    form->setContentsMargins(0, 0, 0, 0);
    QLabel* homePage = MakeLabel(frame2, "homePage_label");
    QLabel* support = MakeLabel(frame2, "support_label");
    // Activating a link in either label opens it on the desktop.
    for (QLabel* l : {homePage, support})
        l->setOpenExternalLinks(true);
    QLabel* homePageName = MakeLabel(frame2, "label", tr("HomePage:"));
    QLabel* supportName = MakeLabel(frame2, "label_2", tr("Support:"));
    form->addRow(homePageName, homePage);
    form->addRow(supportName, support);
    QLabel* copyright = MakeLabel(frame, "copyRight_label");
    inner->addWidget(name);
    inner->addWidget(frame4);
    inner->addWidget(frame2);
    inner->addStretch(1);
    inner->addWidget(copyright);
    // The logo stays at the top, and the text column takes the spare width.
    row->addWidget(logo, 0, Qt::AlignTop);
    row->addWidget(frame, 1);
    column->addWidget(frame3);

    // The link texts come from the getters, but their visibility depends on the plain companyURL
    // and supportEmail fields.
    CAppSetting* settings = CAppSetting::instance();
    name->setText(settings->getProductFullName());
    support->setText(settings->getSupportEmailLink());
    homePage->setText(settings->getCompanyURLLink());
    copyright->setText(settings->copyright);
    version->setText(settings->getVersion());
    // A product without these addresses shows no empty rows.
    homePageName->setVisible(!settings->companyURL.isEmpty());
    homePage->setVisible(!settings->companyURL.isEmpty());
    supportName->setVisible(!settings->supportEmail.isEmpty());
    support->setVisible(!settings->supportEmail.isEmpty());
    // Hiding the form when both rows are hidden leaves no gap for it in the column.
    frame2->setVisible(!settings->companyURL.isEmpty() || !settings->supportEmail.isEmpty());
    setTitle(tr("About %1").arg(settings->productName));
    // The window title matches the title shown in the box.
    setWindowTitle(titleLabel()->text());
    letContentFill();
    // Polishing first lets the style's fonts and margins count in sizeHint. For example, a hint of
    // 300×200 becomes 360×200, while 420×200 stays as it is.
    ensurePolished();
    // Wide enough for a short line of copyright; no room is left empty.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}
