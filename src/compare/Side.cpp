#include "compare/Side.h"

TSide::TSide() { Modifications.OwnsObjects = true; }
