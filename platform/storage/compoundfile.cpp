#include "compoundfile.h"
