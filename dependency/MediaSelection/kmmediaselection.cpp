/*
 * Builds and reads the media-selection text. Parse splits a name into a prefix, a path, a movie
 * id, typed stream entries and other key/value pairs. ToString joins them back in that order into
 * a buffer the object keeps. Parse checks the file system first, so a path holding "?" or "://"
 * stays whole when it names an existing file. SetStreamId replaces the first entry of a type,
 * while Parse appends one entry per pair, so duplicate entries survive a parse.
 */
#include "kmmediaselection.h"

#include <cctype>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// Maps stream types 1 to 3 to their query keys and gives nullptr for any other type, which
// ToString then leaves out.
const char* KeyForType(int32_t type)
{
    switch (type) {
    case 1: return "vstreamid";
    case 2: return "astreamid";
    case 3: return "subtitleid";
    default: return nullptr;
    }
}

// The stream type a key names; 0 for any other key.
int32_t TypeForKey(const std::string& key)
{
    for (int32_t type = 1; type <= 3; ++type) {
        if (key == KeyForType(type))
            return type;
    }
    return 0;
}

// A prefix names an importer: a word, never a folder.
bool IsPrefix(const std::string& text)
{
    if (text.empty() || !isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' && c != '_')
            return false;
    return true;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    // Anything stat reaches that is not a folder counts, so a link to a file counts too.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int32_t ReadDecimal(const std::string& text)
{
    // Reads leading digits only: "12x" gives 12 and "x" gives 0, with no error reported.
    return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
}

std::vector<std::string> SplitAll(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        size_t at = text.find(separator, begin);
        // Keeps empty pieces: "a=&b" split at '&' gives "a=" and "b", and "k=v=w" split at '='
        // gives three parts, which Parse then skips.
        parts.push_back(text.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos)
            return parts;
        begin = at + 1;
    }
}

} // namespace

// Clears the movie id, streams and extra pairs but keeps the prefix and path; Parse clears those
// itself.
void CKMMediaSelection::Reset()
{
    movieId = kNoMovie;
    streams_.clear();
    extras_.clear();
}

void CKMMediaSelection::SetStreamId(int32_t type, int32_t id)
{
    for (KMSelectedStream& stream : streams_) {
        if (stream.type == type) {
            stream.id = id;
            return;
        }
    }
    // A type with no entry yet gets a new unflagged entry at the end.
    streams_.push_back({id, type, false});
}

const char* CKMMediaSelection::ToString()
{
    std::string query;
    if (movieId != kNoMovie)
        query = "movieid=" + std::to_string(movieId) + "&";
    bool written = false;
    for (const KMSelectedStream& stream : streams_) {
        const char* key = KeyForType(stream.type);
        if (!key)
            continue;
        if (written)
            query += "&";
        // The flag travels inside the id: id 5 flagged is written as 5 | 0x20000000 = 536870917,
        // and Parse splits it back.
        int32_t id = stream.flagged ? (stream.id | kFlagBit) : stream.id;
        query += std::string(key) + "=" + std::to_string(id);
        written = true;
    }
    // Extras come after the streams in key order, as the map keeps them. A pair with an empty key
    // or value is left out, so SetValue(k, "") drops k from the text.
    for (const auto& [key, value] : extras_) {
        if (key.empty() || value.empty())
            continue;
        if (!query.empty())
            query += "&";
        query += key + "=" + value;
    }
    text_ = prefix_;
    if (!prefix_.empty())
        text_ += "://";
    text_ += path_;
    if (!query.empty())
        text_ += "?" + query;
    return text_.c_str();
}

void CKMMediaSelection::Parse(const std::string& text)
{
    Reset();
    prefix_.clear();
    path_.clear();
    // A file's name may itself hold "://" or "?": a name that is a file is
    // read whole, and of the places where the pairs could start, the last
    // that leaves a file before it wins. A name that is no file yet splits
    // at the first, as the grammar writes it.
    const bool plain = text.find('?') == std::string::npos && text.find("://") == std::string::npos;
    if (plain || IsFile(text)) {
        path_ = text;
        return;
    }
    std::string rest = text;
    // Only a word before the first "://" becomes the prefix; otherwise the whole text, "://"
    // included, stays in rest.
    size_t scheme = text.find("://");
    if (scheme != std::string::npos && IsPrefix(text.substr(0, scheme))) {
        prefix_ = text.substr(0, scheme);
        rest = text.substr(scheme + 3);
    }
    size_t question = rest.find('?');
    if (question == std::string::npos) {
        path_ = rest;
        return;
    }
    if (IsFile(rest)) {
        path_ = rest;
        return;
    }
    // Tries each later '?' from the last one back, stopping before the first: for "a?b?c=1" where
    // "a?b" is a file, the split moves to the second '?'.
    for (size_t at = rest.rfind('?'); at != std::string::npos && at > question; at = rest.rfind('?', at - 1)) {
        if (IsFile(rest.substr(0, at))) {
            question = at;
            break;
        }
    }
    path_ = rest.substr(0, question);
    for (const std::string& piece : SplitAll(rest.substr(question + 1), '&')) {
        std::vector<std::string> pair = SplitAll(piece, '=');
        // Pieces without exactly one '=' are dropped, empty pieces included.
        if (pair.size() != 2)
            continue;
        const std::string& key = pair[0];
        const std::string& value = pair[1];
        if (key == "movieid") {
            movieId = ReadDecimal(value);
            continue;
        }
        int32_t type = TypeForKey(key);
        if (type == 0) {
            extras_[key] = value;
            continue;
        }
        int32_t id = ReadDecimal(value);
        // A negative id means "none" and is stored as -1 without a flag. Otherwise the flag bit is
        // split off, so 536870917 gives id 5, flagged.
        if (id < 0)
            streams_.push_back({-1, type, false});
        else
            streams_.push_back({id & ~kFlagBit, type, (id & kFlagBit) != 0});
    }
}

int32_t CKMMediaSelection::StreamId(int32_t type, int32_t missing) const
{
    for (const KMSelectedStream& stream : streams_)
        if (stream.type == type)
            return stream.id;
    return missing;
}

std::string CKMMediaSelection::Value(const std::string& key) const
{
    auto found = extras_.find(key);
    return found == extras_.end() ? std::string() : found->second;
}

