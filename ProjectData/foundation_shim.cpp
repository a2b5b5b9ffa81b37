// TEMPORARY: stands in for the program foundation until it is merged.
#include "foundation_shim.h"

#include "base_exception.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
char* Dup(const char* s)
{
    return s ? strdup(s) : nullptr;
}
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}
QString MakeItemTempFile(const char* suffix)
{
    QString folder = QDir::tempPath() + "/dvdstudio-items-" + QString::number(getuid());
    QDir().mkpath(folder);
    std::string pattern = (folder + "/tmpXXXXXX" + suffix).toStdString();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    int fd = mkstemps(buf.data(), static_cast<int>(strlen(suffix)));
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Unexpected error", "shim");
    close(fd);
    return QString::fromUtf8(buf.data());
}
} // namespace

CKMItemTempFile::CKMItemTempFile(const char* suffix) : suffix_(suffix), path_(MakeItemTempFile(suffix)) {}
CKMItemTempFile::CKMItemTempFile(const CKMItemTempFile& o) : suffix_(o.suffix_), path_(MakeItemTempFile(o.suffix_.c_str())) {}
CKMItemTempFile::~CKMItemTempFile() { if (!path_.isEmpty()) QFile::remove(path_); }
void CKMItemTempFile::Replace(const QString& path)
{
    if (path == path_)
        return;
    if (!path_.isEmpty())
        QFile::remove(path_);
    path_ = path;
}

std::string MakeFontMarkup(int size, uint8_t a, uint8_t r, uint8_t g, uint8_t b, const std::string& face, bool italic,
                           bool bold, bool underline, bool strike, const std::string& text)
{
    std::string style;
    if (italic) style += "italic ";
    if (bold) style += "bold ";
    if (underline) style += "underline ";
    if (strike) style += "strikeline ";
    char colour[16];
    snprintf(colour, sizeof colour, "#%02X%02X%02X%02X", a & 255, r & 255, g & 255, b & 255);
    return "<font size=\"" + std::to_string(size) + "\" color=\"" + colour + "\" face=\"" + Escape(face) +
           "\" fontstyle=\"" + style + "\">" + Escape(text) + "</font>";
}

bool IsScrambledVob(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char pack[2048];
    bool scrambled = false;
    for (int n = 0; n < 100 && !scrambled && fread(pack, 1, sizeof pack, f) == sizeof pack; ++n) {
        if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA)
            continue;
        size_t pos = 14 + (pack[13] & 7);
        while (pos + 6 < sizeof pack) {
            if (pack[pos] != 0 || pack[pos + 1] != 0 || pack[pos + 2] != 1)
                break;
            unsigned id = pack[pos + 3];
            size_t len = (size_t(pack[pos + 4]) << 8) | pack[pos + 5];
            if ((id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xDF)) && (pack[pos + 6] & 0x30))
                scrambled = true;
            pos += 6 + len;
        }
    }
    fclose(f);
    return scrambled;
}

void KMCopyMovieInfo(KMMovieInfo* c, const KMMovieInfo* m)
{
    *c = *m;
    c->name = Dup(m->name);
    c->text = Dup(m->text);
    c->streams = nullptr;
    if (m->streamCount > 0 && m->streams) {
        c->streams = static_cast<KMMediaStreamInfo*>(calloc(m->streamCount, sizeof(KMMediaStreamInfo)));
        for (int i = 0; i < m->streamCount; ++i) {
            c->streams[i] = m->streams[i];
            c->streams[i].codecName = Dup(m->streams[i].codecName);
            c->streams[i].language = Dup(m->streams[i].language);
            c->streams[i].title = Dup(m->streams[i].title);
        }
    }
    c->meta = nullptr;
    c->metaCount = 0;
    c->entries = nullptr;
    c->entryCount = 0;
}

void KMClearMovieInfo(KMMovieInfo* m)
{
    for (int i = 0; m->streams && i < m->streamCount; ++i) {
        free(m->streams[i].codecName);
        free(m->streams[i].language);
        free(m->streams[i].title);
    }
    free(m->streams);
    free(m->name);
    free(m->text);
    memset(m, 0, sizeof *m);
}

namespace shim {
bool CanCarryPath(const std::string& path)
{
    return path.find('?') == std::string::npos && path.find("://") == std::string::npos;
}
} // namespace shim
