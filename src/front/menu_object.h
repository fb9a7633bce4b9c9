// The front end's shell object and its clean-up. Only the least of it is
// here yet: the object is whatever the menus make it, deleted through its
// virtual destructor.
#pragma once

class MenuObject {
 public:
  virtual ~MenuObject() = default;
};

// The front end's current menu object, or null.
extern MenuObject* gMenuObject;

// Deletes the menu object and the menus' image table when they exist and
// clears both pointers.
void DeleteMenuObject();
