#pragma once
// The GIF unit: codec, colour reduction and the animation painter.
#include "gif/GIFDIB.h"
#include "gif/GIFDither.h"
#include "gif/GIFReduce.h"
