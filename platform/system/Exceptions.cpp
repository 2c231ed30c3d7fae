/*
 * Throws the list-index and conversion errors with their fixed messages; the base AssignTo raises
 * the conversion error, naming both classes.
 */
#include "platform/system/Exceptions.h"

#include "platform/system/Persistent.h"

namespace plat {

void ThrowConvertError(const char* srcClass, const char* dstClass) {
  throw EConvertError(std::string("Cannot assign a ") + srcClass + " to a " + dstClass + ".");
}

void ThrowListIndex(long long index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TPersistent::AssignTo(TPersistent& dest) const { ThrowConvertError(ClassName(), dest.ClassName()); }

}  // namespace plat
