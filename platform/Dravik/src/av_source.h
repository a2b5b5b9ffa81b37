// CAVSource: one importer object ("FFImporter", "ImageImporter" or
// "SimpleEditImporter"), opened on a source name.
#pragma once

#include "dravik.h"
#include "media_probe.h"
#include "movie_record.h"
#include "set_property.h"
#include "simple_edit_timeline.h"
#include "timeline_state.h"

#include <memory>
#include <string>
#include <vector>

namespace Dravik {

// Release deletes the source. QueryInterface returns pointers into timeline_ and property_, which
// live only as long as this object.
class CAVSource final : public IAVSource {
public:
    enum Kind { kFile, kPicture, kTimeline };
    explicit CAVSource(Kind kind);

    void* QueryInterface(const char* name) override;
    void Release() override { delete this; }
    const KMSourceInfo* GetInfo() override;
    bool Open(const char* name) override;
    int32_t Reserved4() override { return 0; }
    int32_t GetMovieCount() override;
    const KMMovieInfo* GetMovie(int32_t index) override;
    int32_t Reserved7() override { return 0; }
    IAVPlaySource* CreatePlaySource(int32_t movieId, int32_t videoStreamId, int32_t audioStreamId) override;
    int32_t Reserved9() override { return 0; }
    void Close() override;

    static const char* ImporterName(Kind kind);

private:
    void RequireOpen() const;

    Kind kind_;
    // True only between a successful Open and Close.
    bool open_ = false;
    std::string name_;
    std::string path_;
    KMSourceInfo info_{};
    std::vector<std::unique_ptr<MovieRecord>> movies_;
    // Filled only for file sources, and used by CreatePlaySource to check movie and stream ids.
    MediaCore::MediaProbe probe_;
    // Null unless the kind is timeline; shared with timeline_ and with the play sources it
    // creates.
    std::shared_ptr<TimelineState> state_;
    std::unique_ptr<CSimpleEditTimeLine> timeline_;
    CSetProperty property_;
};

} // namespace Dravik
