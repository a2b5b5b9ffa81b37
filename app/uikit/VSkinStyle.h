// The program's style: the platform style, with the message-box icons
// taken from the skin so that every box shares its palette.
#pragma once

#include <QProxyStyle>

class VSkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    VSkinStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
