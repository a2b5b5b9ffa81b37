// Free functions the program's pieces share: the program's private temporary
// folder, size and aspect texts, free disk space, the file explorer, and
// small probes of folders and DVD video files.
#pragma once

#include <string>

// The program's temporary folder, private to the user: $XDG_RUNTIME_DIR/<program>,
// else $TMPDIR/<program>-<uid> (TMPDIR defaulting to /tmp). It is created
// with mode 0700 when missing; a folder that is a link or that belongs to
// someone else is refused. UTF-8, no trailing separator; empty on failure,
// with the reason left as the calling thread's pending error.
std::string GetAppTempDir();
