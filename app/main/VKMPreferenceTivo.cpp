/*
 * Option page holding one text field for the media access key. loadSettings copies the stored key
 * from the shared application settings into the field. saveSettings writes the field back to those
 * settings and passes the same text, as UTF-8, to the media manager under a fixed parameter name.
 */
#include "VKMPreferenceTivo.h"

#include "cappsetting.h"
#include "dravik.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The media manager's name for the media access key.
const char kTivoKeyParameter[] = "PfTrGbggqGqbyzbEza";

VKMPreferenceTivo::VKMPreferenceTivo(IAVManager* manager, QWidget* parent)
    : VKMPreferencePageWidget(parent), settings_(CAppSetting::instance()), manager_(manager)
{
    // The id that pageId() reports for this page.
    pageId_ = 3;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 12);
    gbTivoSetting_ = new QGroupBox(this);
    gbTivoSetting_->setObjectName("gbTivoSetting");
    auto* row = new QHBoxLayout(gbTivoSetting_);
    lblTivo_ = new QLabel(gbTivoSetting_);
    lblTivo_->setObjectName("lblTivo");
    edtTivo_ = new QLineEdit(gbTivoSetting_);
    edtTivo_->setObjectName("edtTivo");
    row->addWidget(lblTivo_);
    // Stretch factor 1: the field takes the row's spare width, and the label keeps its own.
    row->addWidget(edtTivo_, 1);
    column->addWidget(gbTivoSetting_);
    column->addStretch(1);
    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void VKMPreferenceTivo::retranslateUi()
{
    pageName_ = tr("Tivo");
    gbTivoSetting_->setTitle(tr("Tivo Settings"));
    lblTivo_->setText(tr("Media Access Key:"));
}

void VKMPreferenceTivo::loadSettings() { edtTivo_->setText(settings_->tivoMediaKey); }

void VKMPreferenceTivo::saveSettings()
{
    settings_->tivoMediaKey = edtTivo_->text();
    manager_->SetParameter(kTivoKeyParameter, edtTivo_->text().toUtf8().constData());
}
