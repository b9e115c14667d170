#include "ViewPage.h"
