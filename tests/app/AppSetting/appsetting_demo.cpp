// Runs the settings object the way the program does: first use through
// instance(), changes, then a normal return from main, after which the
// settings are written. Arguments, in order:
//   key=value  set a user setting (exit code 2 for an unknown key)
//   --check    apply the readers' rules (stored back)
//   --print    print every setting, the product information and the folders
//   --wait     print "ready" and wait to be killed
#include "cappsetting.h"
#include "sysutils.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

void Print(const char* key, const QString& value)
{
    printf("%s=%s\n", key, value.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CAppSetting* setting = CAppSetting::instance();
    for (int i = 1; i < argc; ++i) {
        QString arg = QString::fromUtf8(argv[i]);
        if (arg == "--check") {
            setting->checkedOutputMaxProcess();
            setting->checkedOutputCPUCores(KalvoBased::get_processor_count());
            setting->checkedChapterGeneratePolicy();
            setting->checkedChapterGenerateCount();
        } else if (arg == "--print") {
            for (const QString& key : setting->settingKeys())
                Print(key.toUtf8().constData(), setting->valueText(key));
            Print("product.companyName", setting->companyName);
            Print("product.productName", setting->productName);
            Print("product.version", setting->version);
            Print("product.copyright", setting->copyright);
            Print("product.updateAddress", setting->updateAddress);
            Print("product.icloudPrivacy", setting->icloudPrivacy);
            Print("settingsPath", setting->settingsPath());
            Print("appHome", setting->appHome);
            Print("logFileName", setting->getLogFileName());
            Print("homeDir", setting->getHomeDir(true));
            Print("notice", setting->takeNotice());
        } else if (arg == "--wait") {
            printf("ready\n");
            fflush(stdout);
            for (;;)
                pause();
        } else {
            int equals = arg.indexOf('=');
            if (equals <= 0 || !setting->setValueText(arg.left(equals), arg.mid(equals + 1))) {
                fprintf(stderr, "unknown setting: %s\n", argv[i]);
                return 2;
            }
        }
    }
    fflush(stdout);
    return 0;
}
