// IKMSourceMetaItem: an item made from one file (a picture or a video).
// Handed through queued signals, so it is a registered meta type.
#pragma once

#include <QMetaType>
#include <QString>

class IKMSourceMetaItem {
public:
    virtual void SetFilePath(const QString& path) = 0;      // 0
    virtual QString GetFilePath() = 0;                      // 1

protected:
    ~IKMSourceMetaItem() = default;
};

Q_DECLARE_METATYPE(IKMSourceMetaItem*)
