/*
 * Holds one background music track: the file and its audio stream, a trim range inside it, volume,
 * fades and repeat, and turns these into a playable source. SetFile opens the file through the
 * manager's importer and resets the trim to the whole track. The trim setters keep the range
 * inside the track, at least minTrim_ long and no longer than the play length. Changes set dirty_;
 * OpenPlaySource writes the timeline file each time and, when dirty, releases and recreates the
 * play source from the kept importer.
 */
#include "ckmmusicplayitem.h"

#include "base_exception.h"
#include "ckmtimelinebuilder.h"
#include "kmreleaseinterface.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {
// Source name given with every exception thrown here.
const char* const kSource = "ProjectData\\ckmmusicplayitem";

// On a tie Min and Max both return a.
CBaseTime Min(const CBaseTime& a, const CBaseTime& b)
{
    return b < a ? b : a;
}
CBaseTime Max(const CBaseTime& a, const CBaseTime& b)
{
    return b > a ? b : a;
}
} // namespace

CKMMusicPlayItem::CKMMusicPlayItem() = default;

CKMMusicPlayItem::~CKMMusicPlayItem()
{
    CloseSource();
}

// Settings are copied but not the importer, play source or timeline file; the copy is marked dirty
// so it builds its own source.
CKMMusicPlayItem& CKMMusicPlayItem::operator=(const CKMMusicPlayItem& o)
{
    if (&o == this)
        return *this;
    filePath_ = o.filePath_;
    length_ = o.length_;
    trimStart_ = o.trimStart_;
    trimEnd_ = o.trimEnd_;
    playLength_ = o.playLength_;
    chosenLength_ = o.chosenLength_;
    minTrim_ = o.minTrim_;
    volume_ = o.volume_;
    fadeIn_ = o.fadeIn_;
    fadeOut_ = o.fadeOut_;
    autoRepeat_ = o.autoRepeat_;
    manager_ = o.manager_;
    sampleRate_ = o.sampleRate_;
    channels_ = o.channels_;
    dirty_ = true;
    movieId_ = o.movieId_;
    audioStreamId_ = o.audioStreamId_;
    return *this;
}

void CKMMusicPlayItem::ReleasePlaySource()
{
    KMReleaseInterface(playSource_);
}

void CKMMusicPlayItem::CloseSource()
{
    KMReleaseInterface(playSource_);
    KMReleaseInterface(importer_);
}

IAVSource* CKMMusicPlayItem::OpenImporter(const QString& path, int line)
{
    // Errors carry the caller's line, passed in as line.
    if (!manager_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
    IAVSource* importer = manager_->CreateImporter("FFImporter");
    if (!importer)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
    // A failed open releases the importer before the error is thrown.
    if (!importer->Open(path.toUtf8().constData())) {
        importer->Release();
        KalvoBased::ThrowPendingOr(KALVO_ERR_BAD_POINTER, "Bad pointer", line, kSource);
    }
    return importer;
}

bool CKMMusicPlayItem::SetFile(QString path)
{
    // Clears any earlier error so RefusalReason reports this call; the same path returns false
    // without reopening.
    GetKalvoException()->ClearError();
    if (path == filePath_)
        return false;
    IAVSource* importer = nullptr;
    try {
        importer = OpenImporter(path, __LINE__);
        if (importer->GetMovieCount() <= 0)
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Audio No Movie", kSource);
        const KMMovieInfo* movie = importer->GetMovie(0);
        if (!movie)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        const KMMediaStreamInfo* audio = nullptr;
        // The first stream of type 2 becomes the audio stream.
        for (int32_t i = 0; i < movie->streamCount && !audio; ++i)
            if (movie->streams[i].type == 2)
                audio = &movie->streams[i];
        if (!audio)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        filePath_ = path;
        movieId_ = movie->movieId;
        length_ = audio->duration;
        sampleRate_ = audio->sampleRate;
        channels_ = static_cast<uint32_t>(audio->channels);
        audioStreamId_ = audio->streamId;
        trimStart_ = 0.0;
        trimEnd_ = length_;
        chosenLength_ = 0.0;
        // The play length is taken from the track only when unset; otherwise the trim is cut to
        // it.
        if (playLength_ == 0.0)
            playLength_ = length_;
        volume_ = 1.0;
        fadeIn_ = fadeOut_ = autoRepeat_ = false;
        LimitTrimToPlayLength();
        dirty_ = true;
        // The old importer and play source go only after the new file passed every check, so a
        // refused file leaves the previous one in place.
        CloseSource();
        importer_ = importer;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    if (importer)
        importer->Release();
    return false;
}

QString CKMMusicPlayItem::RefusalReason()
{
    // The message comes from the error code left by the last failure; other codes give an empty
    // string.
    switch (GetKalvoException()->GetErrorCode()) {
    case KALVO_ERR_BAD_FILE:
        // A sound cut short after its header (which gives the whole
        // length) would play silence for the rest.
        return QCoreApplication::translate("CKMMusicPlayItem", "It is damaged or cut short.");
    case KALVO_ERR_NOT_MEDIA:
        return QCoreApplication::translate("CKMMusicPlayItem", "It is not a sound file.");
    default:
        return QString();
    }
}

void CKMMusicPlayItem::SetFadeIn(bool on)
{
    // dirty_ is set only when the value changes.
    if (on != fadeIn_)
        dirty_ = true;
    fadeIn_ = on;
}

void CKMMusicPlayItem::SetFadeOut(bool on)
{
    if (on != fadeOut_)
        dirty_ = true;
    fadeOut_ = on;
}

void CKMMusicPlayItem::SetStartTime(CBaseTime t)
{
    // The start stays within the track and before the end; the end is then pulled in so the trim
    // fits the play length: start 5, end 40 and play length 30 give end 35.
    CBaseTime x = t > 0.0 ? t : CBaseTime(0.0);
    x = Min(x, length_ - minTrim_);
    x = Min(x, trimEnd_);
    if (x != trimStart_)
        dirty_ = true;
    trimStart_ = x;
    CBaseTime limit = Min(playLength_, length_);
    CBaseTime end = Min(trimEnd_, trimStart_ + limit);
    end = Max(end, trimStart_ + minTrim_);
    if (end != trimEnd_)
        dirty_ = true;
    trimEnd_ = end;
    TakeChosenLength();
}

void CKMMusicPlayItem::SetEndTime(CBaseTime t)
{
    // The end is at least minTrim_, at most the track length and not before the start; the start
    // then moves up so the trim fits the play length and stays at least minTrim_ long.
    CBaseTime x = Max(t, minTrim_);
    x = Min(x, length_);
    x = Max(x, trimStart_);
    if (x != trimEnd_)
        dirty_ = true;
    trimEnd_ = x;
    CBaseTime limit = Min(playLength_, length_);
    CBaseTime start = Max(trimStart_, trimEnd_ - limit);
    start = Min(start, trimEnd_ - minTrim_);
    if (start != trimStart_)
        dirty_ = true;
    trimStart_ = start;
    TakeChosenLength();
}

void CKMMusicPlayItem::TakeChosenLength()
{
    // A chosen length is kept only when the trim is over a millisecond shorter than both track and
    // play length: track 60 s, play 30 s and trim 20 s keep 20 s; a 30-second trim keeps 0.
    const CBaseTime trimmed = trimEnd_ - trimStart_;
    const bool shorter = length_ > 0.0 && trimmed.GetSeconds() < Min(length_, playLength_).GetSeconds() - 0.001;
    chosenLength_ = shorter ? trimmed : CBaseTime(0.0);
}

void CKMMusicPlayItem::SetPlayLength(CBaseTime t)
{
    // A shorter slideshow cuts the trim. A longer one stretches a trim that
    // covered the slideshow (a picture moved out and back in, a longer
    // duration), and gives a trim the user shortened back up to the length
    // the user chose, never more.
    playLength_ = t;
    LimitTrimToPlayLength();
    // Track 60 s, play length grown to 40 s, trim 10–30 s and no chosen length: want is 40, so the
    // trim becomes 10–50 s; from a start of 30 it would become 20–60 s.
    CBaseTime want = Min(length_, playLength_);
    if (chosenLength_ > 0.0)
        want = Min(want, chosenLength_);
    if (trimEnd_ - trimStart_ >= want)
        return;
    if (trimStart_ + want <= length_) {
        trimEnd_ = trimStart_ + want;
    } else {
        trimEnd_ = length_;
        trimStart_ = length_ - want;
    }
    dirty_ = true;
}

void CKMMusicPlayItem::LimitTrimToPlayLength()
{
    CBaseTime limit = Min(length_, playLength_);
    // A trim that is too long is cut at its end.
    if (trimEnd_ - trimStart_ > limit) {
        trimEnd_ = trimStart_ + limit;
        dirty_ = true;
    }
}

bool CKMMusicPlayItem::OpenSource()
{
    // Reports whether an importer is open; an empty path with no importer gives false without an
    // error.
    if (filePath_.isEmpty() || importer_)
        return importer_ != nullptr;
    importer_ = OpenImporter(filePath_, __LINE__);
    return true;
}

bool CKMMusicPlayItem::OpenPlaySource()
{
    GetKalvoException()->ClearError();
    try {
        BuildTimeline();
        if (dirty_)
            ReleasePlaySource();
        if (playSource_)
            return true;
        // A false result throws only when an error was recorded; a missing importer is caught just
        // below.
        if (!OpenSource() && GetKalvoException()->GetErrorCode() != 0)
            KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (!importer_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        playSource_ = importer_->CreatePlaySource(movieId_, -1, audioStreamId_);
        if (!playSource_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // dirty_ is cleared only once a play source exists.
        dirty_ = false;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CKMMusicPlayItem::BuildTimeline()
{
    if (!manager_)
        return;
    // The timeline goes to this item's temporary file.
    CKMTimelineBuilder builder(manager_, timeline_.Path());
    if (ISimpleEditTimeLine* timeline = builder.Timeline()) {
        KMMediaFormatRecord format{};
        format.sampleRate = sampleRate_;
        format.channels = channels_;
        std::string path = filePath_.toUtf8().toStdString();
        KMClipDescriptor clip{};
        clip.source = path.c_str();
        clip.importer = "FFImporter";
        int32_t start = trimStart_.GetMilliseconds();
        // A start of 0 ms is written as 1 ms.
        clip.startMs = start == 0 ? 1 : start;
        clip.endMs = trimEnd_.GetMilliseconds();
        timeline->AddClip(0, &clip);
        if (fadeIn_ || fadeOut_)
            timeline->SetAudioFades(0, fadeIn_ ? 3000 : 0, fadeOut_ ? 3000 : 0);
        // The volume the user chose reaches the disc through the timeline.
        if (std::fabs(volume_ - 1.0) > 0.0001)
            timeline->SetVolume(0, volume_);
        timeline->SetType(2);
        timeline->SetMediaFormat(0, &format);
        builder.Save();
    }
}
