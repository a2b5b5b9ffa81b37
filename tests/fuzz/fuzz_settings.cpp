// The user settings: read from the INI file as at start, every value read
// through its checked getter, written at the end and read again to the same
// values.
#include "cappsetting.h"
#include "fuzz_scratch.h"
#include "fuzz_targets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

std::map<QString, QString> Values(CAppSetting& settings)
{
    std::map<QString, QString> values;
    for (const QString& key : settings.settingKeys())
        values[key] = settings.valueText(key);
    return values;
}

} // namespace

int FuzzSettings(const uint8_t* data, size_t size)
{
    // Each input in its own configuration folder: QSettings caches files by
    // name and time.
    static int run = 0;
    const QString config = QString::fromStdString(fuzz::ScratchFolder()) + QString("/config%1").arg(++run);
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    std::map<QString, QString> first;
    QString path;
    {
        CAppSetting settings; // writes its defaults at its end
        path = settings.settingsPath();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) < 0)
        fuzz::Broken("settings", "cannot write " + path.toStdString());
    file.close();
    {
        CAppSetting settings; // reads the input, writes at its end
        settings.checkedOutputMaxProcess();
        settings.checkedOutputCPUCores(8);
        settings.checkedChapterGeneratePolicy();
        settings.checkedChapterGenerateCount();
        first = Values(settings);
    }
    {
        CAppSetting settings;
        if (Values(settings) != first)
            fuzz::Broken("settings", "the settings written do not read back the same");
    }
    QDir(config).removeRecursively();
    return 0;
}

#ifdef DVDSTUDIO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return FuzzSettings(data, size);
}
#endif
