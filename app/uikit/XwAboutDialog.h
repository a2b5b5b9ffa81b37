// The About box: home page and support links, copyright and version.
#pragma once

#include "XwDialog.h"

class XwAboutDialog : public XwDialog {
    Q_OBJECT
public:
    explicit XwAboutDialog(QWidget* parent);
};
