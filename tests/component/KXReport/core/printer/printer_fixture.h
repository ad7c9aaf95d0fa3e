#pragma once
// A fake printer set installed for one test, with the printer unit started on it and stopped
// afterwards, so every test sees a fresh printer list.
#include "core/printer/printer.h"
#include "platform/printing/fake_print_system.h"

#include <gtest/gtest.h>

class FakePrintersTest : public ::testing::Test {
  protected:
    void SetUp() override { KXStopPrinterUnit(); }

    void TearDown() override {
        KXStopPrinterUnit();
        if (FInstalled) SetPrintSystem(std::move(FPrevious));
    }

    // Installs the printers and starts the unit; the system stays reachable through Fake().
    FakePrintSystem& Install(std::vector<FakePrinter> printers, AnsiString defaultName = {}) {
        auto system = std::make_unique<FakePrintSystem>();
        system->Printers = std::move(printers);
        system->Default = std::move(defaultName);
        FFake = system.get();
        auto previous = SetPrintSystem(std::move(system));
        if (!FInstalled) FPrevious = std::move(previous);
        FInstalled = true;
        KXStartPrinterUnit();
        return *FFake;
    }

    FakePrintSystem& Fake() { return *FFake; }

  public:
    static FakePrinter Printer(AnsiString name, std::vector<int> ids,
                               std::vector<std::pair<int, int>> sizes) {
        FakePrinter printer;
        printer.Name = std::move(name);
        for (int id : ids)
            printer.Capabilities.PaperNames.push_back("paper " + std::to_string(id));
        printer.Capabilities.Papers = std::move(ids);
        printer.Capabilities.PaperSizes = std::move(sizes);
        return printer;
    }

  private:
    FakePrintSystem* FFake = nullptr;
    std::unique_ptr<PrintSystem> FPrevious;
    bool FInstalled = false;
};
