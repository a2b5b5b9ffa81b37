// CKMMenuAnimation: plays a menu page's intro timeline.
#pragma once

#include "ckmmenumotionsource.h"

class CKMMenuAnimation : public CKMMenuMotionSource {
};
