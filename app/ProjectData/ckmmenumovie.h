// CKMMenuMovie: plays a menu page's loop timeline.
#pragma once

#include "ckmmenumotionsource.h"

class CKMMenuMovie : public CKMMenuMotionSource {
};
