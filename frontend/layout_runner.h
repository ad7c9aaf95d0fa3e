#pragma once
// What the print-format dialogs do with one stored layout: read it from its row, write it back,
// preview, print and design it. A dialog makes one runner per layout kind and reaches the report
// of that kind only through it, so the report operations, the designers and the grid report plug
// in here by installing a factory (KXSetLayoutRunnerFactory) when they load.
//
// Without one, the built-in runners keep a band layout in a TKXReport and a grid layout in a
// TKXGridReport, which preview and print it; designing opens the designer of the layout's kind
// when one is installed, and otherwise answers false with nothing shown.
#include "platform/rtl/component.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TBlobField;
class TKXReport;
class TKXVariables;
class TMemoryStream;

enum class TKXLayoutKind { Band, Grid };

// The name of a kind as the layout table's type column holds it: "标准式" or "网格式".
AnsiString KXLayoutKindName(TKXLayoutKind kind);

// What the bytes of a row hold, told by the signature they begin with.
enum class TKXStoredLayout { Empty, Band, Grid, Unknown };
TKXStoredLayout KXStoredLayoutOf(TBlobField& field);
// The kind of layout the row holds when it is not `expected` (and not empty or junk).
std::optional<TKXLayoutKind> KXOtherKindHeld(TBlobField& field, TKXLayoutKind expected);
// A row that holds the other kind of layout is refused before it is read, so that nothing is
// designed or printed on the empty report that reading it would leave. Design: a message that
// names the row and both kinds (and, in a dialog with a type column, what to change) is shown,
// and true returned. Print: raises with such a message.
bool KXRefuseOtherKindForDesign(QWidget* parent, TBlobField& field, TKXLayoutKind expected,
                                const AnsiString& rowName, bool typeColumn);
void KXRefuseOtherKindForPrint(TBlobField& field, TKXLayoutKind expected, const AnsiString& rowName);

// Writes the layout being designed into its row; raises, writing nothing, when it refuses it.
using TKXLayoutStore = std::function<void()>;

class TKXLayoutRunner {
  public:
    virtual ~TKXLayoutRunner() = default;
    // An empty blob gives an empty layout.
    virtual void LoadFromBlobField(TBlobField& field) = 0;
    // The name of the loaded layout's row. A grid layout keeps no title of its own: the name is
    // the title of its preview and print job. A band layout keeps its own title; without one the
    // name takes its place.
    virtual void SetLayoutName(const AnsiString& /*name*/) {}
    // The layout's bytes, as its row keeps them.
    virtual void SaveToStream(TMemoryStream& bytes) = 0;
    // Reads the bytes into a layout of this kind of its own: why they do not load, or what the
    // reader had to repair in them; empty when they load whole.
    virtual AnsiString ReadBackError(TMemoryStream& bytes) = 0;
    // Builds and previews the loaded layout modally. True when the layout was changed in the
    // designer the preview opened and the change was kept there.
    virtual bool ShowReport() = 0;
    // The print dialog (unless switched off), the build and the print. False when nothing was
    // printed (TKXReport::PrintReport): the print dialog was cancelled or there is no printer,
    // the build failed, the print was cancelled in its progress window, or there was nothing to
    // print; a document the device could not take raises.
    virtual bool PrintReport() = 0;
    // Opens the designer of the layout's kind modally; every save in it (Ctrl+S, Yes when it
    // closes) calls `store` at once. False, with nothing shown, without a designer.
    virtual bool DesignReport(const TKXLayoutStore& store) = 0;
    // Whether DesignReport opens a designer window, which then stores through `store`.
    virtual bool HasDesigner() const { return false; }
    virtual void SetShowPrintDialog(bool value) = 0;
    // The last layout loaded was read with damage and holds only what could be read, or its row
    // held no layout of this kind and it is empty.
    virtual bool LoadedDamaged() const { return false; }
    // The last row loaded held bytes but no layout of this kind: the layout is empty.
    virtual bool LoadedNothing() const { return false; }
    // What the last load repaired or lost, one line each, and what it kept; empty when the
    // layout loaded whole.
    virtual AnsiString LoadDamage() const { return {}; }
    // The dictionary's dataset and field aliases; null for a kind that keeps none.
    virtual TKXVariables* FieldAliases() = 0;
};

// Makes the runner of a kind; the reports it creates belong to `owner` (the dialog), under the
// names stored layouts know ("KXReport1", "KXGridReport1").
using TKXLayoutRunnerFactory =
    std::function<std::unique_ptr<TKXLayoutRunner>(TKXLayoutKind, TComponent* owner)>;

// Reads the row's layout into `report`. A read that breaks off (the row cut short, or bytes
// spliced in) raises EReadError that names the row and gives the reader's reason.
void KXLoadLayoutRow(TKXLayoutRunner& report, TBlobField& field, const AnsiString& rowName);
// Raises EReadError, naming the row, when the layout just loaded for printing held nothing of
// its row.
void KXRefuseUnreadForPrint(const TKXLayoutRunner& report, const AnsiString& rowName);
// Raises, naming the row, when it holds no bytes at all: there is no layout to print.
void KXRefuseEmptyForPrint(TBlobField& field, const AnsiString& rowName);
// Before the layout just loaded is printed or previewed (and exported from its preview): when
// it was read with damage, the user is told what was lost, naming the row, and asked whether to
// go on; false when not. Where no one can answer, raises EReadError with what was lost instead,
// so that nothing passes for the whole layout.
bool KXGoOnWithDamaged(QWidget* parent, const TKXLayoutRunner& report, const AnsiString& rowName);

// Replaces the factory; an empty one restores the built-in runners. Returns the previous one.
TKXLayoutRunnerFactory KXSetLayoutRunnerFactory(TKXLayoutRunnerFactory factory);
std::unique_ptr<TKXLayoutRunner> KXCreateLayoutRunner(TKXLayoutKind kind, TComponent* owner);

// A runner over a report that lives elsewhere (the engine report of a grid printing, say).
std::unique_ptr<TKXLayoutRunner> KXRunnerForReport(TKXReport& report);
