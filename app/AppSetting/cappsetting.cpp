#include "cappsetting.h"

#include "cmsvcrandom.h"
#include "kalvo_log.h"
#include "sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The key of "settings.dat"; the generator's seed is the sum of its codes.
const char kProductKey[] = "lemra";

uint32_t ProductKeySeed()
{
    uint32_t seed = 0;
    for (const char* c = kProductKey; *c; ++c)
        seed += static_cast<unsigned char>(*c);
    return seed;
}

void Scramble(QByteArray& data)
{
    constexpr int kKeyLength = sizeof kProductKey - 1;
    CMsvcRandom random(ProductKeySeed());
    for (char& byte : data)
        byte = static_cast<char>(byte ^ kProductKey[random.Next() % kKeyLength]);
}

QString Folder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// A value of the field's type; a stored value that does not convert keeps
// the default (an unreadable number becomes 0, which the readers' rules
// correct where they have one).
template <typename T>
T Converted(const QVariant& stored, const T& fallback)
{
    if (!stored.isValid())
        return fallback;
    return stored.value<T>();
}

QPoint Converted(const QVariant& stored, const QPoint& fallback)
{
    return stored.canConvert<QPoint>() ? stored.toPoint() : fallback;
}

QSize Converted(const QVariant& stored, const QSize& fallback)
{
    QSize size = stored.toSize();
    return size.isValid() ? size : fallback;
}

QDate Converted(const QVariant& stored, const QDate& fallback)
{
    QDate date = stored.toDate();
    return date.isValid() ? date : fallback;
}

// The settings file holds a few KB.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;

// Why the settings file at `path` is not to be read, or "" when it may be (or
// is not there yet). A pipe would block the start and a device or a huge
// file hold it for minutes, so only a regular file of a sane size is read.
QString SettingsFileProblem(const QString& path)
{
    struct stat info = {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (info.st_size > kMaxSettingsBytes)
        return QString("it is larger than %1 KB (%2 bytes)").arg(kMaxSettingsBytes / 1024).arg(info.st_size);
    return QString();
}

// Why nothing can be stored in the folder of `path`, or "": the folder, or
// the nearest one above it that exists (the rest is made at the first
// save), must take new files.
QString UnwritableFolderProblem(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    const int error = !QFileInfo(folder).isDir()                                          ? ENOTDIR
                      : access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0 ? errno
                                                                                          : 0;
    if (error == 0)
        return QString();
    return QString("the folder %1 cannot be written to (%2)").arg(folder, QString::fromLocal8Bit(strerror(error)));
}

template <typename T>
QString AsText(const T& value)
{
    return QVariant::fromValue(value).toString();
}

QString AsText(const QPoint& p) { return QString("%1,%2").arg(p.x()).arg(p.y()); }
QString AsText(const QSize& s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }
QString AsText(const QDate& d) { return d.toString(Qt::ISODate); }

} // namespace

CAppSetting* CAppSetting::instance()
{
    // Ends after main returns; its destructor writes the settings.
    static CAppSetting setting;
    return &setting;
}

template <typename Visitor>
void CAppSetting::visitSettings(Visitor&& visit)
{
    visit("windowPoint", windowPoint, QPoint(0, 0));
    visit("windowSize", windowSize, QSize(874, 585));
    visit("maximization", maximization, false);
    visit("auto_update", auto_update, 3);
    visit("lastCheckDate", lastCheckDate, QDate::currentDate());
    visit("outputPath", outputPath, defaultOutputPath());
    visit("musicPath", musicPath, Folder(QStandardPaths::MusicLocation));
    visit("noMenu", noMenu, false);
    visit("dvdDisplayRatio", dvdDisplayRatio, 1);
    visit("enableInstructionMenu", enableInstructionMenu, true);
    visit("enableChapterMenu", enableChapterMenu, true);
    visit("menuTempalteID", menuTempalteID, QString("{DBED1FD7-C09F-4a7f-8885-8CC284FFC181}"));
    visit("outputBitrate", outputBitrate, 5000);
    visit("outputEnableDisc", outputEnableDisc, true);
    visit("outputEnableISO", outputEnableISO, true);
    visit("outputEnableFolder", outputEnableFolder, true);
    visit("outputDVDStandard", outputDVDStandard, 0);
    visit("outputChannels", outputChannels, 2);
    visit("outputMaxProcess", outputMaxProcess, 4);
    visit("outputCPUCores", outputCPUCores, 0);
    visit("dvdStartMenu", dvdStartMenu, 0);
    visit("dvdPlayMode", dvdPlayMode, 0);
    visit("dvdOptimizeMode", dvdOptimizeMode, 0);
    visit("tivoMediaKey", tivoMediaKey, QString(""));
    visit("chapterGeneratePolicy", chapterGeneratePolicy, 0);
    visit("chapterGenerateCount", chapterGenerateCount, 3);
    visit("importFilePath", importFilePath, Folder(QStandardPaths::MoviesLocation));
    visit("importFolderPath", importFolderPath, homeLocation_);
    visit("importISOPath", importISOPath, homeLocation_);
    visit("importImagePath", importImagePath, Folder(QStandardPaths::PicturesLocation));
    visit("confirmSwitchDVDRatio", confirmSwitchDVDRatio, true);
    visit("showSwitchDVDRatioMsg", showSwitchDVDRatioMsg, true);
    visit("confirmChangeMenuStyle", confirmChangeMenuStyle, true);
    visit("showChangeMenuStyle", showChangeMenuStyle, true);
}

CAppSetting::CAppSetting()
{
    // The logger is made first so that it outlives this object's write at exit.
    GetKalvoLogger();
    homeLocation_ = Folder(QStandardPaths::HomeLocation);
    readProductInfo();
    appHome = getAppHome();

    const QString path = settingsPath();
    refusedFileProblem_ = SettingsFileProblem(path);
    if (!refusedFileProblem_.isEmpty()) {
        // Started on the defaults; the file is left as it is, never replaced.
        visitSettings([](const char*, auto& field, const auto& fallback) { field = std::decay_t<decltype(field)>(fallback); });
        QByteArray text = (path + ": " + refusedFileProblem_).toUtf8();
        KALVO_LOG(KALVO_LOG_ERROR, "the settings file is not read and is left as it is: %s", text.constData());
        fprintf(stderr, "the settings file is not read and is left as it is: %s\n", text.constData());
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    visitSettings([&settings](const char* key, auto& field, const auto& fallback) {
        field = Converted(settings.value(key), std::decay_t<decltype(field)>(fallback));
    });
    // Asked now: QSettings keeps a parsed file and would not report it again.
    storedFileClean_ = settings.status() == QSettings::NoError;
    const QString unwritable = UnwritableFolderProblem(path);
    if (!unwritable.isEmpty()) {
        // Every change would be lost at the exit: the user hears it now,
        // while the program can still be closed and the folder put right.
        QByteArray text = unwritable.toUtf8();
        KALVO_LOG(KALVO_LOG_ERROR, "the settings cannot be saved: %s", text.constData());
        notice_ = QCoreApplication::translate("CAppSetting",
                                              "Your settings cannot be saved: %1.\nThe program works, but the "
                                              "settings you change are lost when it ends; make that folder "
                                              "writable to keep them.")
                      .arg(unwritable);
        return;
    }
    if (storedFileClean_ && QFileInfo::exists(path))
        setAsideIfUnstorable(path);
}

void CAppSetting::setAsideIfUnstorable(const QString& path)
{
    // A file can read cleanly and still be one that QSettings cannot write
    // back whole (a broken line it keeps and rewrites badly): then every
    // later change would be lost at each exit. Tried once now, on scratch
    // copies; when a fresh file would store, the old one is kept beside as
    // it is and a fresh one, with the values read from it, takes its place.
    QString reason;
    if (writeSettings(path, &reason, false))
        return;
    storedFileClean_ = false;
    QString fresh;
    if (!writeSettings(path, &fresh, false)) {
        // The folder or the disk is the trouble, not the file: the write at
        // exit tries again and says so.
        storedFileClean_ = true;
        return;
    }
    QString aside = path + ".unusable";
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + ".unusable." + QString::number(n);
    QString problem;
    if (!QFile::copy(path, aside))
        problem = "the copy " + aside + " could not be made";
    else if (!writeSettings(path, &problem, true))
        problem = "the fresh file could not be written: " + problem;
    QByteArray text = (path + ": " + reason).toUtf8();
    if (!problem.isEmpty()) {
        QByteArray why = problem.toUtf8();
        KALVO_LOG(KALVO_LOG_ERROR, "the settings file cannot be stored again (%s) and %s", text.constData(),
                  why.constData());
        return;
    }
    KALVO_LOG(KALVO_LOG_ERROR, "the settings file cannot be stored again (%s): set aside as %s, a fresh one is written",
              text.constData(), aside.toUtf8().constData());
    notice_ = QCoreApplication::translate(
                  "CAppSetting",
                  "Your settings file %1 could not be saved again: a damaged line in it stopped every save. "
                  "It is kept as %2, and a new settings file was started with the settings read from it.")
                  .arg(path, aside);
}

QString CAppSetting::takeNotice()
{
    return std::exchange(notice_, QString());
}

CAppSetting::~CAppSetting()
{
    save();
}

void CAppSetting::save()
{
    if (!refusedFileProblem_.isEmpty())
        return;
    QString path = settingsPath();
    QString reason;
    if (!writeSettings(path, &reason, true)) {
        QByteArray text = (path + ": " + reason).toUtf8();
        KALVO_LOG(KALVO_LOG_ERROR, "can't write the settings to %s", text.constData());
        fprintf(stderr, "can't write the settings to %s\n", text.constData());
    }
}

bool CAppSetting::writeSettings(const QString& path, QString* reason, bool commit)
{
    // The new file is made whole beside the old one and then renamed over
    // it, so a failure (read-only folder, full disk) leaves the old file as
    // it was. QSettings does not notice a short write and keeps what it
    // wrote in memory, so its file is copied under a name it has never seen,
    // and that copy is read back and compared before it replaces the old one.
    QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *reason = "can't make the folder";
        return false;
    }
    const QString pattern = folder + "/.settings-XXXXXX.ini";
    QTemporaryFile draft(pattern);
    if (!draft.open()) {
        *reason = draft.errorString();
        return false;
    }
    // Keys of other writers stay, unless the old file did not read cleanly.
    if (QFile::exists(path) && storedFileClean_) {
        QFile old(path);
        QByteArray content = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
        if (draft.write(content) != content.size() || !draft.flush()) {
            *reason = draft.errorString();
            return false;
        }
    }
    draft.close();
    {
        QSettings settings(draft.fileName(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        visitSettings([&settings](const char* key, auto& field, const auto&) { settings.setValue(key, field); });
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *reason = "the settings could not be stored";
            return false;
        }
    }
    QFile written(draft.fileName());
    QByteArray content = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    if (content.isEmpty()) {
        *reason = "the new file could not be read back";
        return false;
    }
    QTemporaryFile final(pattern);
    if (!final.open() || final.write(content) != content.size() || !final.flush() ||
        (commit && fsync(final.handle()) != 0)) {
        *reason = final.errorString();
        return false;
    }
    final.close();
    QSettings check(final.fileName(), QSettings::IniFormat);
    check.setIniCodec("UTF-8");
    bool whole = check.status() == QSettings::NoError;
    visitSettings([&check, &whole](const char* key, auto& field, const auto&) {
        using Field = std::decay_t<decltype(field)>;
        QVariant stored = check.value(key);
        if (!stored.isValid() || !(Converted(stored, Field()) == field))
            whole = false;
    });
    if (!whole) {
        *reason = "the new file could not be written whole";
        return false;
    }
    if (!commit)
        return true;
    if (::rename(QFile::encodeName(final.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *reason = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

void CAppSetting::readProductInfo()
{
    static const char* const keys[] = {"companyName", "productName", "version",      "buildNum",
                                       "copyright",   "companyURL",  "productURL",   "helpURL",
                                       "supportEmail", "salesEmail", "updateAddress", "icloudPrivacy="};
    QString* const fields[] = {&companyName, &productName, &version,      &buildNum,
                               &copyright,   &companyURL,  &productURL,   &helpURL,
                               &supportEmail, &salesEmail, &updateAddress, &icloudPrivacy};
    const QString text = ReadProductInfoFile(getAppDir() + "settings.dat");
    for (const QString& line : text.split("\r\n")) {
        for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
            QString key = QString::fromLatin1(keys[i]);
            if (!line.startsWith(key))
                continue;
            if (!key.endsWith('='))
                key += '=';
            *fields[i] = QString(line).remove(key);
            break;
        }
    }
    updateAddress.replace("%1", QString(version).remove('.'));
}

QString CAppSetting::ReadProductInfoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = file.readAll();
    // The scrambling runs on across the file's 10240-byte chunks, so the
    // whole file is descrambled first and decoded once: a letter across a
    // chunk boundary stays whole.
    Scramble(data);
    return QString::fromUtf8(data);
}

bool CAppSetting::WriteProductInfoFile(const QString& path, const QString& text)
{
    QByteArray data = text.toUtf8();
    Scramble(data);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

int CAppSetting::checkedOutputMaxProcess()
{
    if (outputMaxProcess < 1 || outputMaxProcess > 4)
        outputMaxProcess = 4;
    return outputMaxProcess;
}

int CAppSetting::checkedOutputCPUCores(int processorCount)
{
    if (outputCPUCores < -1)
        outputCPUCores = 0;
    else if (outputCPUCores > processorCount)
        outputCPUCores = processorCount;
    return outputCPUCores;
}

int CAppSetting::checkedChapterGeneratePolicy()
{
    if (chapterGeneratePolicy != 0 && chapterGeneratePolicy != 2)
        chapterGeneratePolicy = 0;
    return chapterGeneratePolicy;
}

int CAppSetting::checkedChapterGenerateCount()
{
    if (chapterGenerateCount < 1 || chapterGenerateCount > 6)
        chapterGenerateCount = 3;
    return chapterGenerateCount;
}

QString CAppSetting::settingsPath() const
{
    QString folder = Folder(QStandardPaths::GenericConfigLocation) + "/";
    if (!companyName.isEmpty())
        folder += companyName + "/";
    return folder + productName + ".ini";
}

QString CAppSetting::getAppDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + "/";
    QString module = QString::fromStdString(KalvoBased::module_file_name());
    return QFileInfo(module).absolutePath() + "/";
}

QString CAppSetting::getSkinDir(bool external) const
{
    return external ? getAppDir() + "skin/" : QString(":/");
}

QString CAppSetting::getAppHome()
{
    QString folder = Folder(QStandardPaths::GenericDataLocation) + "/";
    if (!companyName.isEmpty())
        folder += companyName + "/";
    folder += productName + "/";
    QFileInfo info(folder);
    if (info.isDir()) {
        if (info.isWritable())
            return folder;
        qCritical().noquote() << "CAppSetting::getAppHome the dir can't write:" << folder;
    } else if (QDir().mkpath(folder)) {
        return folder;
    } else {
        qCritical().noquote() << "CAppSetting::getAppHome can't make dir:" << folder;
    }
    return getHomeDir(true);
}

QString CAppSetting::getLogDir()
{
    QString folder = qEnvironmentVariable("DVDSTUDIO_LOG_DIR");
    if (folder.isEmpty()) {
        const QString state = qEnvironmentVariable("XDG_STATE_HOME");
        folder = (state.isEmpty() ? QDir::homePath() + "/.local/state" : state) + "/dvdstudio/log";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder + "/";
}

QString CAppSetting::getLogFileName() const
{
    return getLogDir() + getProductFullName() + ".log";
}

QString CAppSetting::getProductFullName() const
{
    return companyName + " " + productName;
}

QString CAppSetting::getCompanyURLLink() const
{
    return QString("<a href = %1>%2</a>").arg(companyURL, companyURL);
}

QString CAppSetting::getSupportEmailLink() const
{
    return QString("<a href = %1>%2</a>").arg(supportEmail, supportEmail);
}

QString CAppSetting::getHomeDir(bool hidden) const
{
    if (!hidden)
        return homeLocation_;
    QString folder = homeLocation_ + "/." + (companyName.isEmpty() ? productName : companyName) + "/";
    QDir().mkpath(folder);
    return folder;
}

QString CAppSetting::defaultOutputPath() const
{
    QString movies = Folder(QStandardPaths::MoviesLocation);
    return companyName.isEmpty() ? movies + "/" : movies + "/" + companyName + "/";
}

QString CAppSetting::resetOutputPath()
{
    outputPath = defaultOutputPath();
    return outputPath;
}

bool CAppSetting::setValueText(const QString& key, const QString& text)
{
    bool found = false;
    visitSettings([&](const char* name, auto& field, const auto& fallback) {
        if (key != QLatin1String(name))
            return;
        found = true;
        field = Converted(QVariant(text), std::decay_t<decltype(field)>(fallback));
    });
    return found;
}

QString CAppSetting::valueText(const QString& key)
{
    QString text;
    visitSettings([&](const char* name, auto& field, const auto&) {
        if (key == QLatin1String(name))
            text = AsText(field);
    });
    return text;
}

QStringList CAppSetting::settingKeys()
{
    QStringList keys;
    visitSettings([&keys](const char* name, auto&, const auto&) { keys << QString::fromLatin1(name); });
    return keys;
}

QString CAppSetting::getVideoFileFilter()
{
    return QStringLiteral(
        "All Files (*.*);;         Supported Video Files (*.wtv *.ogv *.mxf  *.vro *.webm *.divx *.avi *.mp4 "
        "*.vob *.mpg *.mpeg *.3gp *.3g2 *.wmv *.asf *.dvr-ms         *.rm *.rmvb *.dat *.mov *.flv *.mkv *.dv"
        " *.nut *.h.264 *.nsv *.m4v *.f4v *.tod *.mts *.m2ts *.m2t *.ts *.tp *.trp *.mod *.evo);;         Sup"
        "ported Audio Files (*.mp3 *.m4a *.mp2 *.mpa *.wma *.aac *.ac3 *.ogg *.aiff *.ra *.ram *.dts *.m4r *."
        "mka *.flac *.au *.wav);;High-definition Files (*.ts *.mts *.m2ts *.tp *.trp);;AVI Audio Files (*.avi"
        ");;         MPEG4 Files (*.mp4);;MPEG Files (*.mpg *.mpeg);;Apple Video files (*.m4v);;Apple Music f"
        "iles(*.m4a *.m4b *.m4p *.m4r);;         Windows Media Video (*.wmv *.asf);;Real Media Files (*.rm *."
        "rmvb);;         Video CD Files (*.dat);;Quick Time Files (*.mov);;Flash Video Files (*.flv *.f4v);; "
        "        MKV Files (*.mkv);; MTS(*.mts *.m2ts *.m2t *.ts *.tp *.trp);;         Digital Video Files (*"
        ".dv);;TiVo Files (*.tivo);;         NUT Files (*.nut);;Raw h.264 Video Files (*.h.264);;         Nul"
        "lsoft Stream Video (*.nsv);;         MPEG Audio Files (*.mp3 *.m4a *.mp2 *.mpa);;         Windows Me"
        "dia Audio File (*.wma);;         Advanced Audio Coding File (*.aac);;         Audio Code 3 File (*.a"
        "c3);;         Matroska Audio File (*.ogg);;         Audio Interleave File Formats (*.aiff);;        "
        " Real Audio Files (*.ra *.ram);;TOD files (*.tod)");
}

// Patterns are separated by blanks only: Qt's file dialog splits on blanks,
// so "*.mp3;" would match only names ending in ';'.
QString CAppSetting::getAudioFileFilter()
{
    return QStringLiteral(
        "Supported Audio Files (*.mp3 *.m4a *.mp2 *.mpa *.wma *.aac *.ac3 *.ogg *.aiff *.ra *.ram "
        "*.dts *.m4r *.mka *.flac *.au *.wav)");
}

QString CAppSetting::getImageFileFilter()
{
    return QStringLiteral(
        "Supported Image Files (*.bmp *.gif *.jpg *.jpeg *.mng *.png *.pbm *.pgm *.ppm *.tiff *.xbm"
        " *.xpm *.svg *.tga)");
}
