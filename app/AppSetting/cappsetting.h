// CAppSetting: the one settings object of the program. It holds the user's
// preferences (public fields named after their keys), the product
// information read from "settings.dat" beside the program, and the
// program's standard folders.
//
// The preferences live in an INI file, $XDG_CONFIG_HOME/<company>/<product>.ini,
// read at first use and written back only when the object ends at a normal
// process exit. The write is atomic: a failed write (read-only folder, full
// disk) leaves the old file whole and is logged; a killed process writes
// nothing.
#pragma once

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class CAppSetting {
public:
    // The one object; the first call loads everything and arranges the
    // write at process exit. Not guarded against concurrent first use.
    static CAppSetting* instance();

    CAppSetting();
    ~CAppSetting();
    // Writes the user settings now (as the end of the process does): a
    // program that quits does so before it lets go of anything slow.
    void save();
    CAppSetting(const CAppSetting&) = delete;
    CAppSetting& operator=(const CAppSetting&) = delete;

    // ---- user settings, in load and save order ----
    QPoint windowPoint{0, 0};
    QSize windowSize{-1, -1};
    bool maximization = false;
    int auto_update = 3;
    QDate lastCheckDate;
    QString outputPath;
    QString musicPath;
    bool noMenu = false;
    int dvdDisplayRatio = 1;
    bool enableInstructionMenu = true;
    bool enableChapterMenu = true;
    QString menuTempalteID;
    int outputBitrate = 5000;
    bool outputEnableDisc = true;
    bool outputEnableISO = true;
    bool outputEnableFolder = true;
    int outputDVDStandard = 0;
    int outputChannels = 2;
    int outputMaxProcess = 4;
    int outputCPUCores = 0;
    int dvdStartMenu = 0;
    int dvdPlayMode = 0;
    int dvdOptimizeMode = 0;
    QString tivoMediaKey;
    int chapterGeneratePolicy = 0;
    int chapterGenerateCount = 3;
    QString importFilePath;
    QString importFolderPath;
    QString importISOPath;
    QString importImagePath;
    bool confirmSwitchDVDRatio = true;
    bool showSwitchDVDRatioMsg = true;
    bool confirmChangeMenuStyle = true;
    bool showChangeMenuStyle = true;

    // ---- product information ("settings.dat") ----
    QString companyName;
    QString productName;
    QString version;
    QString buildNum;
    QString copyright;
    QString companyURL;
    QString productURL;
    QString helpURL;
    QString supportEmail;
    QString salesEmail;
    QString updateAddress;
    QString icloudPrivacy;

    QString appHome;

    // ---- readers' rules: the corrected value is stored back ----
    // 1..4; anything else becomes 4.
    int checkedOutputMaxProcess();
    // -1 one core, 0 all, n > 0 n cores (at most processorCount); below -1 becomes 0.
    int checkedOutputCPUCores(int processorCount);
    // 0 by file, 2 evenly; anything else becomes 0.
    int checkedChapterGeneratePolicy();
    // 1..6; anything else becomes 3.
    int checkedChapterGenerateCount();

    // The INI file of the user settings.
    QString settingsPath() const;
    static QString getAppDir();
    QString getSkinDir(bool external) const;
    QString getAppHome();
    // The one folder of every log (program, engine, recorder), ending in
    // "/": $DVDSTUDIO_LOG_DIR, else $XDG_STATE_HOME/dvdstudio/log, else
    // ~/.local/state/dvdstudio/log.
    static QString getLogDir();
    QString getLogFileName() const;
    QString getProductFullName() const;
    QString getVersion() const { return version; }
    QString getProductURL() const { return productURL; }
    QString getCompanyURLLink() const;
    QString getSupportEmailLink() const;
    // The home folder; with `hidden`, home + "/." + company (product when
    // there is no company) + "/", created when missing.
    QString getHomeDir(bool hidden) const;
    QString resetOutputPath();
    static QString getVideoFileFilter();
    static QString getAudioFileFilter();
    static QString getImageFileFilter();

    // Reads "settings.dat": the whole file descrambled, then decoded as
    // UTF-8 once. A missing file gives an empty text.
    static QString ReadProductInfoFile(const QString& path);
    // Writes a text the way ReadProductInfoFile reads it (atomically).
    static bool WriteProductInfoFile(const QString& path, const QString& text);

    // A user setting by its key, as text (for tools and tests); false for an
    // unknown key.
    bool setValueText(const QString& key, const QString& text);
    QString valueText(const QString& key);
    // Every key of the user settings, in load and save order.
    QStringList settingKeys();
    // Once, what the user is to be told about the settings file (one that
    // could not be stored was set aside and started afresh); "" after that
    // and when there is nothing to tell.
    QString takeNotice();

private:
    template <typename Visitor>
    void visitSettings(Visitor&& visit);
    void readProductInfo();
    // Stores every user setting at `path`; with `commit` false only tries
    // it on scratch copies and leaves `path` as it is.
    bool writeSettings(const QString& path, QString* reason, bool commit);
    void setAsideIfUnstorable(const QString& path);
    QString defaultOutputPath() const;

    QString homeLocation_;
    bool storedFileClean_ = false;
    // Why the file found was not read (and is kept as it is); "" when it was.
    QString refusedFileProblem_;
    // What the user is to hear once about the settings file; "" for nothing.
    QString notice_;
};
