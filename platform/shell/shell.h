#pragma once
// Handing a file to the desktop's other programs: opening it with its associated program,
// composing a mail with it attached in the user's mail client, and re-saving a workbook through
// the spreadsheet program. Programs are started with an argument vector and never through a
// shell, so neither a file name nor a mail address can become a command.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"

// Raised when the spreadsheet program cannot be reached or fails.
KX_DECLARE_EXCEPTION(EOleError, Exception)

// The programs the helpers start. A name without a "/" is looked up on PATH. Tests point them at
// stand-ins that record what they were given.
struct TKXShellPrograms {
    AnsiString Open = "xdg-open";
    AnsiString Mail = "xdg-email";
    AnsiString Spreadsheet = "soffice";
    // How long the mail program has to hand the message on before it counts as taken.
    int MailWaitMs = 15000;
};
TKXShellPrograms& KXShellPrograms();

// Starts the desktop's open program on the file without waiting for it; false when the program
// is missing or does not start.
bool KXShellOpenFile(const AnsiString& fileName);

struct TKXMailMessage {
    AnsiString Subject, Body;
    AnsiString Attachment; // a file name, or empty
    AnsiString RecipientName, RecipientAddress;
};

// The results of KXSendMail besides the mail program's own exit status.
constexpr int KXMailProgramMissing = -1;
constexpr int KXMailProgramFailed = 1; // did not start, or crashed

// Opens the mail client's compose window with the message. Answers 0 when the mail program took
// it (or is still showing it after a while), KXMailProgramMissing without one, otherwise its
// non-zero exit status. An address that is
// not a plain mail address (one that looks like an option or a URI with fields of its own) is
// left out, so the user types the recipient instead.
int KXSendMail(const TKXMailMessage& message);
// The address as the mail program is given it: empty when it is not a plain address.
AnsiString KXPlainMailAddress(const AnsiString& address);

// Re-saves an Excel 97-2003 file through the spreadsheet program over itself. The file is
// replaced only once the program has written a new one; when the program is missing or fails,
// EOleError says so and the file stays as it was.
void KXResaveWorkbook(const AnsiString& fileName);
