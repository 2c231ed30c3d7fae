#pragma once
// Double-dispatch assignment: Assign asks the source to assign itself to us;
// when neither side knows the other, EConvertError.
namespace plat {

class TPersistent {
public:
  virtual ~TPersistent() = default;
  virtual const char* ClassName() const = 0;
  virtual void Assign(const TPersistent& source) { source.AssignTo(*this); }

protected:
  virtual void AssignTo(TPersistent& dest) const;  // EConvertError
  friend class TPersistentAccess;
};

}  // namespace plat
