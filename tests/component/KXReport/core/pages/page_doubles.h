#pragma once
// A report for pages and their objects to talk to, holding its pages in a list, with a designer
// that can be opened on it; fixture files and byte comparison for the record tests.
#include "component/KXReport/core/objects/view_doubles.h"
#include "core/pages/page.h"
#include "platform/rtl/streams.h"

#include <string>

class FakePageReport : public TKXPageReport {
  public:
    FakeReport View;
    FakeDesigner Designer;
    std::vector<TKXCustomPage*> Pages;
    TKXPrinter* Printer = nullptr;
    bool TwoPass = false, Final = false, Stop = false;
    TKXCustomPage* Current = nullptr;
    QWidget* Progress = nullptr;
    int PageNo = 0, Total = 0;

    void OpenDesigner(TKXViewPage* page) {
        View.OpenDesigner = &Designer;
        Designer.Page = page;
    }
    TKXViewReport* ViewReport() override { return &View; }
    int PageCount() const override { return int(Pages.size()); }
    TKXCustomPage* GetPage(int index) const override { return Pages[size_t(index)]; }
    TKXPrinter* DrivingPrinter() override { return Printer; }
    TKXScriptEventSource* ScriptProgram() override { return nullptr; }
    bool TwoPassBuild() const override { return TwoPass; }
    bool FinalPass() const override { return Final; }
    bool Stopped() const override { return Stop; }
    void SetCurrentPage(TKXCustomPage* page) override { Current = page; }
    QWidget* ProgressWindow() override { return Progress; }
    void RequestStop() override { Stop = true; }
    int CurrentPageNo() const override { return PageNo; }
    int TotalPages() const override { return Total; }
    TKXView* CurrentObject() const override { return View.Current; }
    std::vector<TKXView*> HookList() const override { return {}; }
};

inline std::string FixturePath(const std::string& folder, const std::string& name) {
    return std::string(KX_TEST_FIXTURES) + "/" + folder + "/" + name;
}

inline std::string StreamBytes(const TMemoryStream& stream, int64_t from = 0) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()) + from, size_t(stream.Size() - from));
}

// Reads an object record file (its type code, then the record), creating the object by its
// code; with `roundTrip` checks that writing it back gives the same bytes.
std::unique_ptr<TKXCustomView> LoadObjectFile(const std::string& path, bool roundTrip = true);
