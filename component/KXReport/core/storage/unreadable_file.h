#pragma once
// A file the user chose that cannot be read: the reader's failure, whatever raised it (a short
// stream, a bad record, zlib, a number or picture that does not convert, a class name nobody
// knows), becomes one message that names the file, says in the user's language that it is
// damaged and could not be read, and, where the failure tells it, which kind of record broke;
// the reader's own text follows on a line of its own.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"

#include <exception>
#include <utility>

// A file read by one of the user's open commands that could not be read.
KX_DECLARE_EXCEPTION(EKXUnreadableFile, EReadError)

enum class TKXFileKind {
    Report,         // .kxf
    Template,       // .kxt
    Dictionary,     // .kxd
    PreparedReport, // .kxp
    GridReport,     // .rls
    GridTemplate,   // .rlt
    ReportMaster,   // .kxm
};

// The message for `error`, raised while `fileName` of that kind was read.
AnsiString KXUnreadableFileMessage(TKXFileKind kind, const AnsiString& fileName, const std::exception& error);

// Runs `read`; anything it raises but an abort (the user's own cancel) or a message already
// made here leaves as EKXUnreadableFile (EFOpenError when the file could not be opened) with
// the message above.
template <class Read>
decltype(auto) KXReadingFile(TKXFileKind kind, const AnsiString& fileName, Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const EAbort&) {
        throw;
    } catch (const EKXUnreadableFile&) {
        throw;
    } catch (const EFOpenError& error) {
        throw EFOpenError(KXUnreadableFileMessage(kind, fileName, error));
    } catch (const std::exception& error) {
        throw EKXUnreadableFile(KXUnreadableFileMessage(kind, fileName, error));
    }
}
