// CKMMediaSelection: the media-selection string that names one movie and its
// streams inside a source ("prefix://path?movieid=0&vstreamid=1&key=value").
// The program and the media libraries both parse names with this one class.
// Any file's name is carried, "?" and "://" in it included: Parse tells the
// name from the pairs by the files that exist.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct KMSelectedStream {
    int32_t id;
    int32_t type;   // 1 video, 2 audio, 3 subtitle
    bool flagged;
};

class CKMMediaSelection {
public:
    static constexpr int32_t kNoMovie = -2;
    static constexpr int32_t kFlagBit = 0x20000000;

    void Reset();
    void SetPath(const std::string& path) { path_ = path; }
    void SetVideoStreamId(int32_t id) { SetStreamId(1, id); }
    void SetAudioStreamId(int32_t id) { SetStreamId(2, id); }
    void SetValue(const std::string& key, const std::string& value) { extras_[key] = value; }
    // The whole text; valid until the next ToString or the object's end.
    const char* ToString();
    void Parse(const std::string& text);

    // Readers for the parsed fields.
    const std::string& Prefix() const { return prefix_; }
    void SetPrefix(const std::string& prefix) { prefix_ = prefix; }
    const std::string& Path() const { return path_; }
    const std::vector<KMSelectedStream>& Streams() const { return streams_; }
    const std::map<std::string, std::string>& Extras() const { return extras_; }
    // The first stream id of a type: -1 when the entry says "none",
    // `missing` when the text names no stream of that type.
    int32_t StreamId(int32_t type, int32_t missing) const;
    // An extra pair's value, or "" when absent.
    std::string Value(const std::string& key) const;

    // Written directly by its users.
    int32_t movieId = kNoMovie;

private:
    void SetStreamId(int32_t type, int32_t id);

    std::string prefix_;
    std::string path_;
    std::vector<KMSelectedStream> streams_;
    std::map<std::string, std::string> extras_;
    std::string text_;
};
