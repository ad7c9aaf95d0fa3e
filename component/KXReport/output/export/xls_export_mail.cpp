/*
 * Composes the subject and recipient of the mail that carries an exported file. The front end's
 * dialog is reached through one plain pointer that this code neither owns nor frees; composing
 * reads the layout name and master row through it, then looks up the recipient's row.
 */
#include "output/export/xls_export_mail.h"

#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/file_utils.h"

namespace {

TKXXLSMailSource* CurrentSource = nullptr;

AnsiString FieldText(const TDataSet& dataset, const char* name) {
    const TField* field = dataset.FindField(name);
    return field ? field->AsString() : AnsiString();
}

// The customer (kf) or supplier (gys) row of the code: its code + short name, and its mail.
void FindRecipient(TKXXLSMailSource& source, const char* table, const AnsiString& code, TKXXLSMail& mail) {
    const AnsiString prefix = table;
    // The table name also forms the key column: "kf" gives "where kf_code = :code". The code
    // itself travels as a parameter.
    TDataSet* row =
        source.OpenBusinessQuery("select * from " + prefix + " where " + prefix + "_code = :code", code);
    if (!row || !row->Active() || row->IsEmpty()) {
        // Without a matching row the bare code serves as the name and the address stays empty.
        mail.Name = code;
        return;
    }
    mail.Name = code + FieldText(*row, (prefix + "_j_name").c_str());
    mail.Address = FieldText(*row, "email");
}

} // namespace

TKXXLSMailSource* KXXLSMailSource() {
    return CurrentSource;
}

void KXSetXLSMailSource(TKXXLSMailSource* source) {
    CurrentSource = source;
}

TKXXLSMail KXComposeXLSMail(const AnsiString& fileName) {
    TKXXLSMail mail;
    TKXXLSMailSource* source = CurrentSource;
    if (!source) {
        mail.Subject = ExtractFileName(fileName);
        return mail;
    }
    mail.Subject = source->LayoutName();
    TDataSet* master = source->MasterDataSet();
    if (!master) return mail;
    // Presence of the field decides, not its content: an empty zdyj still keeps dh out of the
    // subject.
    if (master->FindField("zdyj"))
        mail.Subject += " " + FieldText(*master, "zdyj");
    else if (master->FindField("dh"))
        mail.Subject += " " + FieldText(*master, "dh");
    if (master->FindField("kf_code"))
        FindRecipient(*source, "kf", FieldText(*master, "kf_code"), mail);
    else if (master->FindField("gys_code"))
        FindRecipient(*source, "gys", FieldText(*master, "gys_code"), mail);
    return mail;
}
