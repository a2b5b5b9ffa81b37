// CBurnSourceCheck: whether a burn source holds all that it declares. An
// image must be as long as its volumes say (the ISO 9660 volume space size,
// the UDF partition); a VIDEO_TS folder must give each video object set the
// sectors its IFO files name, and each IFO its backup. A broken source found
// only while writing would have cost the disc its old content.
#pragma once

#include <string>

namespace AVBased {

class CBurnSourceCheck {
public:
    // Empty when the image holds its whole volume; otherwise what is missing,
    // naming the file.
    static std::string ImageShortfall(const std::string& image);
    // Empty when the files of the VIDEO_TS folder hold what its IFO files
    // declare; otherwise the first file found short or missing and by how much.
    static std::string FolderShortfall(const std::string& folder);
};

} // namespace AVBased
