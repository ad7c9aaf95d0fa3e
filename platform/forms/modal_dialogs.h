#pragma once
// Modal dialogs as the engine's callers expect them: a modal result that tells how the dialog
// ended, the dialog font and error box built from the engine's numbered texts (handed in by
// the caller, since this layer knows nothing of the engine), and a hook through which tests
// answer every modal dialog without a person at the screen.
#include "platform/rtl/ansi_string.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

class QDialog;
class QWidget;

// How a modal dialog ended (the value ShowModalDialog returns).
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// Ends a modal dialog with `result`, as assigning a form's ModalResult did.
void SetModalResult(QDialog& dialog, TModalResult result);

// Shows the dialog modally and returns its modal result. When a test has queued an answer, the
// dialog is shown without a nested loop instead, the answer fills or presses what it wants and
// its result is returned as if the user had closed the dialog that way.
TModalResult ShowModalDialog(QDialog& dialog);

// --- the test hook ---
// An answer receives the shown dialog and returns the modal result it ends with. A window may
// close and free itself before its answer runs (a preview whose build fails while it opens);
// an answer is never handed a freed window. An answer written for `QDialog&` then does not
// run; one written for `QDialog*` is told: it runs with a null pointer (its result is not
// used). Either way the window's answer is spent and ShowModalDialog returns the result the
// window ended with (mrCancel when it ended without one). A window that frees itself while
// its answer runs is not touched afterwards either, and the result it ended with is returned;
// an answer that waits in the event loop must not use the window after it is gone (hold it in
// a QPointer<QDialog>).
class TModalAnswer {
  public:
    TModalAnswer() = default;
    TModalAnswer(std::nullptr_t) {}
    template <class F>
    requires std::is_invocable_r_v<TModalResult, F&, QDialog*> TModalAnswer(F answer)
        : FAnswer(std::move(answer)) {}
    template <class F>
    requires(std::is_invocable_r_v<TModalResult, F&, QDialog&> &&
             !std::is_invocable_r_v<TModalResult, F&, QDialog*>) TModalAnswer(F answer)
        : FAnswer([answer = std::move(answer)](QDialog* dialog) mutable -> TModalResult {
              return dialog ? answer(*dialog) : mrNone;
          }),
          FTakesGone(false) {}

    explicit operator bool() const { return bool(FAnswer); }
    TModalResult operator()(QDialog& dialog) const { return FAnswer(&dialog); }
    // The window is gone: an answer that takes a pointer runs with a null one; false, and
    // nothing runs, for one that takes a reference.
    bool TellGone() const {
        if (!FTakesGone) return false;
        FAnswer(nullptr);
        return true;
    }

  private:
    std::function<TModalResult(QDialog*)> FAnswer;
    bool FTakesGone = true;
};
// Answers are used in the order they were queued, one per modal dialog.
void PushModalAnswer(TModalAnswer answer);
void ClearModalAnswers();
int PendingModalAnswers();
// True where no person can answer a dialog: the offscreen and minimal platforms show windows to
// no one, and no answer is queued. Callers that would ask then fail or report instead of
// waiting for an answer that never comes.
bool NoOneCanAnswer();
// While one lives (the library's exports keep one for the length of a host's call), a modal
// window that would be the first one open where no one can answer it (NoOneCanAnswer) is
// refused: its run raises Exception with `text`, in which "%s" stands for the window's caption,
// instead of waiting for an answer that never comes. A window opened from within another modal
// window has the same person (or test) at it and is not refused. Scopes nest; the innermost
// text is used.
class TRefuseUnansweredWindows {
  public:
    explicit TRefuseUnansweredWindows(AnsiString text);
    ~TRefuseUnansweredWindows();
    TRefuseUnansweredWindows(const TRefuseUnansweredWindows&) = delete;
    TRefuseUnansweredWindows& operator=(const TRefuseUnansweredWindows&) = delete;

  private:
    AnsiString FPrevious;
};

// Marks the modal run of `window` for as long as it lives; raises first when the window is
// refused (TRefuseUnansweredWindows). ShowModalDialog keeps one; a window that runs a modal loop
// of its own keeps one around that loop.
class TModalRun {
  public:
    explicit TModalRun(const QWidget& window);
    ~TModalRun();
    TModalRun(const TModalRun&) = delete;
    TModalRun& operator=(const TModalRun&) = delete;
};

// Writes a message no one can see ("caption: text", one line per line of the text) to standard
// error, for the program's log.
void ReportUnseenMessage(const AnsiString& caption, const AnsiString& text);
// Ready-made answers: fill the dialog's controls and confirm, or cancel.
TModalAnswer AcceptWith(std::function<void(QDialog& dialog)> fill = {});
TModalAnswer CancelDialog();

// --- texts and fonts from the engine's string table ---
using TTextLoader = std::function<AnsiString(int number)>;
// The numbers of the dialog font's name, size (points) and character set.
constexpr int DialogFontNameText = 47444;
constexpr int DialogFontSizeText = 47445;
constexpr int DialogFontCharsetText = 47337;
// Gives the window the dialog font named by those texts; a missing name or a size that is no
// whole number keeps the window's own. The character set only matters for a font's fallback,
// which Qt chooses itself, so it is read but not applied.
void SetDialogFont(QWidget& window, const TTextLoader& loadText);

// Routes the exceptions that reach the event loop to an error box with that caption (the
// silent abort stays silent). The box is a modal dialog, so tests answer it through the hook;
// where no one can answer, the error goes to standard error instead.
void InstallErrorBox(const AnsiString& caption);
