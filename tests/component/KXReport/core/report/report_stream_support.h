#pragma once
// What the report stream tests share: the object classes registered as the library's start-up
// would, an add-in object class (and one that is never registered), a readable dump of a loaded
// report, and answers for the message boxes a load may show.
#include "core/objects/report_view.h"
#include "core/report/report.h"
#include "platform/rtl/streams.h"

#include <QString>
#include <string>
#include <vector>

// An add-in object with a section of its own after the common record.
class TTestAddInView : public TKXReportView {
    KX_CLASS(TTestAddInView)
  public:
    TTestAddInView();
    AnsiString Extra;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas&) override {}
};

// The same object under a class name no registry knows.
class TUnpluggedView : public TTestAddInView {
    KX_CLASS(TUnpluggedView)
};

// The core's object and page classes and TTestAddInView; safe to call again.
void RegisterStreamClasses();

// Pages with their objects (class, name, type code, geometry, first text line), then the
// header fields, the script, the dictionary and the text styles, one item a line.
std::string DumpReport(TKXReport& report);

// Places a new object on the page under that name, 60 by 5 mm at (2 mm, top).
TKXView* Place(TKXCustomPage& page, std::unique_ptr<TKXCustomView> created, const AnsiString& name, int top);
TKXView* Place(TKXCustomPage& page, uint8_t code, const AnsiString& name, int top);
// Every core object kind but the calculated memo, every band kind, two report pages (the second
// printed by a sub-report of the first) and a dialog page; variables, aliases, text styles,
// script and every stored header field.
void BuildLayout(TKXReport& report);

// The names of the objects of all pages in page and object order, each followed by a blank.
std::string ObjectNames(const TKXReport& report);

std::string SaveBytes(TKXReport& report);
void LoadBytes(TKXReport& report, const std::string& bytes);
std::string FileBytes(const std::string& path);

// Answers every message box of the test with OK and keeps their texts.
class BoxRecorder {
  public:
    explicit BoxRecorder(int count = 8);
    ~BoxRecorder();
    std::vector<QString> Texts;
};
