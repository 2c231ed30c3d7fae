#include "platform/graphics/BmpCodec.h"

#include "platform/system/Exceptions.h"

namespace plat {

void ReadBmp(TStream&, TBitmap&) { throw EInvalidGraphic("BMP reading is not available yet"); }
void WriteBmp(TStream&, const TBitmap&) { throw EInvalidGraphic("BMP writing is not available yet"); }

}  // namespace plat
