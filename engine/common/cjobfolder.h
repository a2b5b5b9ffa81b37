// CJobFolder: the folder of one DVD job's temporary files (converted videos,
// menu streams, descriptions). It lies outside the user's output folder,
// under one folder per user, and holds "job.lock": the owner's pid under an
// advisory lock the owner keeps while it lives. A later job removes every
// folder whose lock nobody holds, so a killed or crashed job leaves nothing
// for long.
#pragma once

#include <string>

namespace AVBased {

class CJobFolder {
public:
    CJobFolder() = default;
    ~CJobFolder();
    CJobFolder(const CJobFolder&) = delete;
    CJobFolder& operator=(const CJobFolder&) = delete;

    // Removes the leftovers of dead jobs, then makes and locks a new folder
    // named after `stamp`. Throws with the reason when it cannot.
    void Create(const std::string& stamp);
    // Removes the folder and gives up the lock; the per-user folder goes too
    // when no other job's folder is left in it.
    void Remove();
    const std::string& Path() const { return path_; }

    // Where job folders are made: "$TMPDIR/dvdstudio-jobs-<uid>", or under
    // /var/tmp without TMPDIR (the videos are large for a memory file system).
    static std::string Root();
    // Removes the folders under Root() whose owner is gone; returns how many.
    static int RemoveDeadJobs();

private:
    std::string path_;
    int lockFd_ = -1;
};

} // namespace AVBased
