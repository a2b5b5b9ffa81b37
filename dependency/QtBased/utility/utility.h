// Free functions the program's pieces share: the program's private temporary
// folder, size and aspect texts, free disk space, the file explorer, and
// small probes of folders and DVD video files.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

// This run's temporary folder, private to the user: a folder of its own,
// "run-<pid>-XXXXXX", in $XDG_RUNTIME_DIR/<program>, else in
// $TMPDIR/<program>-<uid> (TMPDIR defaulting to /tmp). The shared folder is
// created with mode 0700 when missing; one that is a link or that belongs
// to someone else is refused. The run's folder is made at the first call,
// with a lock held until RemoveAppTempDir or the process ends; making it
// removes the run folders of runs that died (their locks are free) and no
// other. UTF-8, no trailing separator; empty on failure, with the reason
// left as the calling thread's pending error.
std::string GetAppTempDir();
// Removes this run's temporary folder with everything in it; the next
// GetAppTempDir makes a new one.
void RemoveAppTempDir();

namespace KalvoBased {
class IKalvoStream;
}

// "1024 B", "1.00 KB", "1024.00 KB", "1.00 GB", ...
QString FormatFileSize(uint64_t bytes);
// Sizes of outputs and discs, in decimal units as discs are labelled
// ("4.70 GB" for a single-layer DVD), the unit joined by a no-break space.
QString FormatDiscSize(uint64_t bytes);
// Opens the folder in the desktop's file explorer. The program comes from
// the environment variable DVDSTUDIO_FILE_OPENER, else "xdg-open"; the
// folder goes to it as one argument, whatever characters it holds. A
// folder that does not exist starts nothing. True when the program started.
bool OpenPathInExplorer(const QString& folder, const QString& fileName);
// The program that opens folders and addresses: DVDSTUDIO_FILE_OPENER, else
// "xdg-open".
QString FileOpener();
// The extensions of a file-dialog filter, in order, without duplicates.
QStringList GetFilterExtensions(const QString& filter);
// Display aspect from a packed pixel aspect (numerator << 16 | denominator).
double CalcDisplayAspect(uint32_t packedAspect, int width, int height);
std::string AspectRatioText(double ratio);
std::string ChannelCountText(int channels);
// The first part of `path` whose name on disk is no UTF-8 text: such a name
// reaches the program with its bad bytes replaced by U+FFFD, so the text
// names nothing on disk (or, made, another folder). The path up to and with
// that part, or "" when every part is sound.
QString FirstNonUtf8Part(const QString& path);
// Whether a file can be made in the folder (the probe file is removed again).
bool IsDirWritable(const char* folder);
// Free bytes of the volume that holds the path; 0 on failure (pending error).
int64_t GetDiskFreeSpace(const char* path);
// Escapes what would end a font markup line ("&", "<", ">", '"').
std::string EscapeMarkup(const std::string& text);
// The font markup line of a text overlay. The face and the text are escaped,
// so any user text comes back whole from the markup parser.
std::string MakeFontMarkup(int size, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, const std::string& face,
                           bool italic, bool bold, bool underline, bool strikeOut, const std::string& text);
// True when one of the first 512 KiB of packs has its PES scrambling bits set.
bool IsScrambledVob(const char* path);
// Releases a stream through its own release operation and clears the pointer.
void ReleaseStreamRef(KalvoBased::IKalvoStream*& stream);
