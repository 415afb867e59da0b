#pragma once
#include "Controls.h"

// A window with one handler, for the loader's tests.
class TTestForm : public qelvane::toolkit::TForm {
  Q_OBJECT
 public:
  int clicks = 0;
  Q_INVOKABLE void Button1Click(QObject*) { ++clicks; }
};
