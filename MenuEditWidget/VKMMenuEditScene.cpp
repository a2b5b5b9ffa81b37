#include "VKMMenuEditScene.h"
