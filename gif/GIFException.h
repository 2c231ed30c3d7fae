#pragma once
// The one exception class of the GIF unit; its messages are fixed English texts.
#include "platform/system/Exceptions.h"

class GIFException : public plat::EInvalidGraphic {
public:
  using plat::EInvalidGraphic::EInvalidGraphic;
  const char* ClassName() const noexcept override { return "GIFException"; }
};
