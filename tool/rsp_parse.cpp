#include "celcut.h"
