#include "platform/forms/modal_dialogs.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <deque>
#include <utility>

namespace {

std::deque<TModalAnswer>& Answers() {
    static std::deque<TModalAnswer> answers;
    return answers;
}

// The dialog shows modal as exec() shows it, so that the windows under it take no input while
// the answer runs (a click meant for the dialog reaches it also over a modal window). A window
// may free itself on closing while it opens or while the answer runs (a preview whose build
// fails): from then on only the result it ended with is used.
TModalResult AnswerDialog(QDialog& shown, const TModalAnswer& answer) {
    const QPointer<QDialog> dialog(&shown);
    TModalResult ended = mrCancel; // a window gone without a result was closed as by its close box
    const QMetaObject::Connection finished =
        QObject::connect(&shown, &QDialog::finished, &shown, [&ended](int result) { ended = result; });
    const bool wasModal = shown.testAttribute(Qt::WA_ShowModal);
    shown.setAttribute(Qt::WA_ShowModal, true);
    shown.show();
    ProcessMessages();
    if (!dialog) {
        answer.TellGone();
        return ended;
    }
    const TModalResult result = answer(*dialog);
    if (!dialog) return ended;
    QObject::disconnect(finished);
    // The answer may have pressed a button that closed the dialog with its own result.
    if (dialog->isVisible()) dialog->done(result);
    if (!wasModal) dialog->setAttribute(Qt::WA_ShowModal, false);
    return dialog->result();
}

bool ParseWholeNumber(const AnsiString& text, int& value) {
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void SetModalResult(QDialog& dialog, TModalResult result) {
    dialog.done(result);
}

namespace {

int& RefusingScopes() {
    static int scopes = 0;
    return scopes;
}

AnsiString& RefusalText() {
    static AnsiString text;
    return text;
}

int& ModalRuns() {
    static int runs = 0;
    return runs;
}

} // namespace

TRefuseUnansweredWindows::TRefuseUnansweredWindows(AnsiString text)
    : FPrevious(std::exchange(RefusalText(), std::move(text))) {
    ++RefusingScopes();
}

TRefuseUnansweredWindows::~TRefuseUnansweredWindows() {
    --RefusingScopes();
    RefusalText() = std::move(FPrevious);
}

TModalRun::TModalRun(const QWidget& window) {
    if (RefusingScopes() > 0 && ModalRuns() == 0 && NoOneCanAnswer()) {
        AnsiString text = RefusalText();
        if (const size_t at = text.find("%s"); at != AnsiString::npos)
            text.replace(at, 2, cp936::FromUnicode(window.windowTitle()));
        throw Exception(text);
    }
    ++ModalRuns();
}

TModalRun::~TModalRun() {
    --ModalRuns();
}

TModalResult ShowModalDialog(QDialog& dialog) {
    const TModalRun run(dialog);
    auto& answers = Answers();
    if (answers.empty()) return dialog.exec();
    const TModalAnswer answer = std::move(answers.front());
    answers.pop_front();
    return AnswerDialog(dialog, answer);
}

void PushModalAnswer(TModalAnswer answer) {
    Answers().push_back(std::move(answer));
}

void ClearModalAnswers() {
    Answers().clear();
}

int PendingModalAnswers() {
    return static_cast<int>(Answers().size());
}

bool NoOneCanAnswer() {
    const QString platform = QGuiApplication::platformName();
    return (platform == "offscreen" || platform == "minimal") && Answers().empty();
}

void ReportUnseenMessage(const AnsiString& caption, const AnsiString& text) {
    // Messages end their lines with carriage returns, as boxes show them; on a terminal a bare
    // carriage return would write the next line over the one before.
    QString body = cp936::ToUnicode(text);
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString line = cp936::ToUnicode(caption) + ": " + body + "\n";
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

TModalAnswer AcceptWith(std::function<void(QDialog& dialog)> fill) {
    return [fill = std::move(fill)](QDialog& dialog) {
        if (fill) fill(dialog);
        return mrOk;
    };
}

TModalAnswer CancelDialog() {
    return [](QDialog&) { return mrCancel; };
}

void SetDialogFont(QWidget& window, const TTextLoader& loadText) {
    const AnsiString name = loadText(DialogFontNameText);
    int size = 0;
    if (name.empty() || !ParseWholeNumber(loadText(DialogFontSizeText), size) || size <= 0) return;
    QFont font = window.font();
    font.setFamily(cp936::ToUnicode(name));
    font.setPointSize(size);
    window.setFont(font);
}

void InstallErrorBox(const AnsiString& caption) {
    SetExceptionHandler([caption](const std::exception& e) {
        if (NoOneCanAnswer()) return ReportUnseenMessage(caption, e.what());
        QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(caption), cp936::ToUnicode(e.what()),
                        QMessageBox::Ok);
        ShowModalDialog(box);
    });
}
