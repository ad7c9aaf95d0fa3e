#pragma once
// What the spreadsheet export's mail step needs of the host front end's print-format dialog: the
// name of the layout being printed, the master dataset, and a query on the business database.
// The front end implements the interface on its dialog and publishes the dialog while it
// exists; the mail step reaches no dialog that is gone.
#include "platform/rtl/ansi_string.h"

class TDataSet;

class TKXXLSMailSource {
  public:
    virtual ~TKXXLSMailSource() = default;
    // The "report_name" of the current layout row.
    virtual AnsiString LayoutName() = 0;
    // The host's master dataset the report is bound to; null when the host passed none.
    virtual TDataSet* MasterDataSet() = 0;
    // Closes the business-database query, gives it `sql` (which names its one parameter
    // ":code"), sets that parameter to `code` and opens it; answers the open query.
    virtual TDataSet* OpenBusinessQuery(const AnsiString& sql, const AnsiString& code) = 0;
};

// The current print-format dialog, or null. The front end sets it when it creates the dialog
// and clears it (KXSetXLSMailSource(nullptr)) when the dialog is freed.
TKXXLSMailSource* KXXLSMailSource();
void KXSetXLSMailSource(TKXXLSMailSource* source);

// The mail of an exported file: subject and recipient from the current dialog. Without a
// dialog the subject is the file's name and there is no recipient.
struct TKXXLSMail {
    AnsiString Subject, Name, Address;
};
TKXXLSMail KXComposeXLSMail(const AnsiString& fileName);
