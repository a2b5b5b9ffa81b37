// RunInBackground: runs short media work (a few picture grabs) on its own
// thread while the GUI thread keeps painting and running its timers. User
// input is held until the work ends, so the caller's state cannot change
// under it; a busy cursor shows meanwhile.
#pragma once

#include <functional>

void RunInBackground(const std::function<void()>& work);
