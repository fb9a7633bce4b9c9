#include "front/menu_object.h"

#include "app/res/brush_table.h"

MenuObject* gMenuObject = nullptr;

void DeleteMenuObject() {
  delete gMenuObject;
  gMenuObject = nullptr;
  // The table's destructor clears the pointer as well.
  BrushTable* table = gMenuScreen;
  gMenuScreen = nullptr;
  delete table;
}
