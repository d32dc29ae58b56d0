// A test suite that measures or draws label text: it makes the GUI
// application fonts need, and skips where text cannot be measured.
#pragma once

#include "elements/labellayout.h"

#include "../guiapp.h"

#include <gtest/gtest.h>

namespace pl::test {

class WithGui : public GuiSuite<> {
  protected:
    void SetUp() override {
        if (!CanMeasureText()) GTEST_SKIP() << "text cannot be measured without a GUI application";
    }
};

} // namespace pl::test
