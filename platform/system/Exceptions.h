#pragma once
// The platform's exception family. Every exception the program raises on
// purpose derives from plat::Exception, which carries a class name and a message.
#include <exception>
#include <new>
#include <string>

namespace plat {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  std::string Message;
};

#define PLAT_EXCEPTION(Name, Parent)                                              \
  class Name : public Parent {                                                    \
  public:                                                                         \
    using Parent::Parent;                                                         \
    const char* ClassName() const noexcept override { return #Name; }             \
  };

PLAT_EXCEPTION(EAbort, Exception)
PLAT_EXCEPTION(EConvertError, Exception)
PLAT_EXCEPTION(EListError, Exception)
PLAT_EXCEPTION(ERangeError, Exception)
PLAT_EXCEPTION(EAbstractError, Exception)
PLAT_EXCEPTION(EOutOfMemory, Exception)
PLAT_EXCEPTION(EOutOfResources, EOutOfMemory)
PLAT_EXCEPTION(EInvalidGraphic, Exception)
PLAT_EXCEPTION(EJpegError, EInvalidGraphic)
PLAT_EXCEPTION(EInvalidGraphicOperation, Exception)
PLAT_EXCEPTION(EStreamError, Exception)
PLAT_EXCEPTION(EReadError, EStreamError)
PLAT_EXCEPTION(EWriteError, EStreamError)
PLAT_EXCEPTION(EFOpenError, EStreamError)
PLAT_EXCEPTION(EFCreateError, EStreamError)
PLAT_EXCEPTION(EClipboardError, Exception)

// Runs act; an error escaping it names the file: unless its message already
// holds path, heading first ("Cannot open \"a.bmp\".") and the reason below,
// with the exception's own type kept. EAbort, the silent one, passes as it is.
template <class F>
void NamingFile(const std::string& path, const std::string& heading, F&& act) {
  try {
    act();
  } catch (EAbort&) {
    throw;
  } catch (Exception& e) {
    if (e.Message.find(path) == std::string::npos) e.Message = heading + "\n" + e.Message;
    throw;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(heading + "\nOut of memory");
  } catch (const std::exception& e) {
    throw Exception(heading + "\n" + e.what());
  }
}

#undef PLAT_EXCEPTION

// "Cannot assign a <src> to a <dst>."
[[noreturn]] void ThrowConvertError(const char* srcClass, const char* dstClass);
// "List index out of bounds (<i>)"
[[noreturn]] void ThrowListIndex(long long index);

}  // namespace plat
