// The disc's side of a parity test: sources imported through the manager,
// the output folder's disc and a frame of a VOB decoded with FFmpeg.
#pragma once

#include "ckmmediasrcmgr.h"
#include "test_environment.h"

#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace parity {

inline QImage DecodedFrame(const std::string& vob, int index, const std::string& folder, const std::string& name)
{
    const std::string png = folder + "/" + name + ".png";
    if (testsupport::RunShell("ffmpeg -nostdin -v error -i " + testsupport::ShellQuote(vob) +
                              " -vf \"select=eq(n\\," + std::to_string(index) + ")\" -frames:v 1 -y " +
                              testsupport::ShellQuote(png)) != 0)
        return QImage();
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

inline std::string FirstFolder(const std::string& out)
{
    std::string found =
        testsupport::ShellOutput("cd " + testsupport::ShellQuote(out) + " && ls -d */ 2>/dev/null | head -1");
    while (!found.empty() && (found.back() == '\n' || found.back() == '/'))
        found.pop_back();
    return found.empty() ? std::string() : out + "/" + found;
}

inline void Import(CKMMediaSrcMgr& sources, const QStringList& files, int title)
{
    QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources.slot_ImportMediaFiles(files, title);
    ASSERT_TRUE(done.wait(300000));
}

} // namespace parity
