/*
 * Asks for a custom bit rate in Mbps in one line edit, with Ok and Cancel. The validator limits
 * typing to 2 to 9. accept() checks the value again, closes only for 2 to 9 and otherwise shows a
 * tooltip at the edit and stays open. GetBitRate reads the edit each time it is called.
 */
#include "VKMCustomDVDQualityDlg.h"

#include "CUiSeam.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

VKMCustomDVDQualityDlg::VKMCustomDVDQualityDlg(QWidget* parent) : VBaseDialog(parent)
{
    QWidget* client = clientArea();
    client->resize(362, 78);
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(6);
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(6);
    auto* label = new QLabel(client);
    label->setObjectName("label");
    edtBitRate_ = new QLineEdit(client);
    edtBitRate_->setObjectName("edtBitRate");
    auto* label2 = new QLabel(QStringLiteral("Mbps"), client);
    label2->setObjectName("label_2");
    auto* label3 = new QLabel(client);
    label3->setObjectName("label_3");
    label3->setWordWrap(true);
    gridLayout->addWidget(label, 0, 0);
    gridLayout->addWidget(edtBitRate_, 0, 1);
    gridLayout->addWidget(label2, 0, 2);
    gridLayout->addWidget(label3, 1, 1);
    auto* btnBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client);
    btnBox->setObjectName("btnBox");
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addWidget(btnBox);
    setClientLayout(verticalLayout);

    setReturnButton(btnBox->button(QDialogButtonBox::Ok));
    // Ok goes to this class's accept override, which checks the value; Cancel goes straight to
    // QDialog::reject.
    connect(btnBox, &QDialogButtonBox::accepted, this, &VKMCustomDVDQualityDlg::accept);
    connect(btnBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinMaxButtonsHidden(true);
    edtBitRate_->setValidator(new QIntValidator(2, 9, this));
    Retranslate();
}

void VKMCustomDVDQualityDlg::Retranslate()
{
    // The labels are found by object name, so these names must match the ones set in the
    // constructor.
    findChild<QLabel*>("label")->setText(tr("Customized BitRate:", "custom quality dialog"));
    findChild<QLabel*>("label_3")->setText(tr("Range:  2-9", "custom quality dialog"));
    setWindowTitle(tr("Customized BitRate"));
}

int VKMCustomDVDQualityDlg::GetBitRate() const
{
    // toInt gives 0 for empty or non-numeric text, which accept refuses.
    return edtBitRate_->text().toInt();
}

int VKMCustomDVDQualityDlg::exec()
{
    return CUiSeam::execDialog(this, [this] { return VBaseDialog::exec(); });
}

void VKMCustomDVDQualityDlg::accept()
{
    const int value = GetBitRate();
    // For example, 5 closes the dialog, while 1, 10 or an empty field keep it open.
    if (value >= 2 && value < 10) {
        VBaseDialog::accept();
        return;
    }
    // The edit's top-left corner is mapped into dialog coordinates and then offset by the dialog's
    // global origin, which places the tip on the edit.
    QToolTip::showText(edtBitRate_->mapTo(this, QPoint(0, 0)) + mapToGlobal(QPoint(0, 0)),
                       tr("Please enter a valid value"), edtBitRate_);
}
