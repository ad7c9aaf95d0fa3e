#pragma once
// Builds of layouts holding add-in objects, printed through Qt's PDF printer: the add-ins are
// registered as the library registers them, and the printer unit runs on the Qt print system.
#include "addin_support.h"
#include "component/KXReport/core/engine/build_harness.h"
#include "core/printer/printer.h"
#include "platform/printing/qt_print_system.h"

#include <memory>

class AddInPdfBuildTest : public BuildTest {
  protected:
    void SetUp() override {
        RegisterAddInsOnce();
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        BuildTest::SetUp();
        Report->PrinterName = PdfPrinterName();
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};
