// The few base classes the serial component is built on: the root object, objects that
// can copy themselves from another, and components with an owner. Kept minimal: the
// program creates and frees its components explicitly.
#pragma once

#include <string>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
 public:
  const char* ClassName() const override { return "TPersistent"; }
  // Copies the state of `Source`. The base knows no class it could copy from and
  // raises a conversion error naming both classes.
  virtual void CopyFrom(const TPersistent& Source);
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner = nullptr) : FOwner(AOwner) {}
  const char* ClassName() const override { return "TComponent"; }
  TComponent* Owner() const { return FOwner; }

 private:
  TComponent* FOwner;
};
