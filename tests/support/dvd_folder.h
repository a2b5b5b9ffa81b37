// A small NTSC DVD-Video folder made by the outside tools: one test-pattern
// clip with a tone per title, encoded by ffmpeg and authored by dvdauthor.
#pragma once

#include "test_environment.h"

#include <string>
#include <vector>

namespace testsupport {

struct DvdTitle {
    int seconds;
    std::string chapters; // dvdauthor's chapter list, e.g. "0,00:00:01"
};

// Writes t1.mpg, t2.mpg... and dvd.xml into `work` and authors them into
// work/dvd, one titleset per title. Returns "" or the command that failed.
inline std::string AuthorNtscDvd(const std::string& work, const std::vector<DvdTitle>& titles)
{
    std::string xml = "<dvdauthor dest=\"dvd\"><vmgm/>";
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::string seconds = std::to_string(titles[i].seconds);
        const std::string clip = "t" + std::to_string(i + 1) + ".mpg";
        const std::string encode = "cd '" + work + "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                                   "testsrc=size=720x480:rate=30000/1001:duration=" + seconds +
                                   " -f lavfi -i sine=frequency=440:duration=" + seconds +
                                   " -target ntsc-dvd -ac 2 -b:v 1500k " + clip;
        if (RunShell(encode) != 0)
            return encode;
        xml += "<titleset><titles><pgc><vob file=\"" + clip + "\" chapters=\"" + titles[i].chapters +
               "\"/></pgc></titles></titleset>";
    }
    WriteFile(work + "/dvd.xml", xml + "</dvdauthor>");
    const std::string author = "cd '" + work + "' && VIDEO_FORMAT=NTSC dvdauthor -x dvd.xml >/dev/null 2>&1";
    return RunShell(author) == 0 ? std::string() : author;
}

} // namespace testsupport
