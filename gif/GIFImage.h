#pragma once
// The GIF unit: colour tables, the stream's items and extensions, frame
// coding, colour reduction and the animation painter.
#include "gif/GIFBase.h"
#include "gif/GIFCoding.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFDIB.h"
#include "gif/GIFDither.h"
#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFItems.h"
#include "gif/GIFPainter.h"
#include "gif/GIFPicture.h"
#include "gif/GIFReduce.h"
