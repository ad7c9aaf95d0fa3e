/*
 * Defines a root exception that carries an AnsiString message, and a macro that generates the
 * derived classes, which differ only in their base and reported name. Handlers can catch a whole
 * family through its base: catching EStreamError also takes EReadError and EFOpenError. Because
 * the root derives from std::exception, generic handlers read the same message through what().
 */
#pragma once
// The class library's exception hierarchy. Engine code raises these with the message texts
// users see; `EAbort` is the silent abort that the default handler swallows.
#include "platform/rtl/ansi_string.h"

#include <exception>

class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message = {}) : FMessage(std::move(message)) {}
    const AnsiString& Message() const { return FMessage; }
    // Lets a handler that caught by reference reword the message and rethrow with a bare throw,
    // which keeps the derived type.
    void SetMessage(AnsiString message) { FMessage = std::move(message); }
    // The class name as the class library reports it ("EConvertError"), for error texts.
    virtual const char* ClassName() const { return "Exception"; }
    // The pointer refers to FMessage's own text, so it must not be used after SetMessage or once
    // the exception is destroyed.
    const char* what() const noexcept override { return FMessage.c_str(); }

  private:
    AnsiString FMessage;
};

// Inherits the base's constructors, so the message stays optional. #Name turns the class name into
// text: EReadError reports "EReadError". A subclass written by hand without this override would
// report its base's name.
#define KX_DECLARE_EXCEPTION(Name, Base)                                                                     \
    class Name : public Base {                                                                               \
      public:                                                                                                \
        using Base::Base;                                                                                    \
        const char* ClassName() const override { return #Name; }                                             \
    };

// Order matters, since a base must be complete before a class derives from it: EStreamError, then
// EFilerError, then EClassNotFound. EPropertyConvertError derives straight from Exception, so
// handlers for EPropertyError or EConvertError do not catch it.
KX_DECLARE_EXCEPTION(EAbort, Exception)
KX_DECLARE_EXCEPTION(EConvertError, Exception)
KX_DECLARE_EXCEPTION(EVariantError, Exception)
KX_DECLARE_EXCEPTION(EInvalidCast, Exception)
KX_DECLARE_EXCEPTION(EListError, Exception)
KX_DECLARE_EXCEPTION(EStringListError, EListError)
KX_DECLARE_EXCEPTION(EStreamError, Exception)
KX_DECLARE_EXCEPTION(EReadError, EStreamError)
KX_DECLARE_EXCEPTION(EWriteError, EStreamError)
KX_DECLARE_EXCEPTION(EFilerError, EStreamError)
KX_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
KX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
KX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
KX_DECLARE_EXCEPTION(EComponentError, Exception)
KX_DECLARE_EXCEPTION(EPropertyError, Exception)
KX_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
KX_DECLARE_EXCEPTION(EDatabaseError, Exception)
KX_DECLARE_EXCEPTION(EDSError, EDatabaseError)
KX_DECLARE_EXCEPTION(EMathError, Exception)
KX_DECLARE_EXCEPTION(EZeroDivide, EMathError)
KX_DECLARE_EXCEPTION(EOverflow, EMathError)
KX_DECLARE_EXCEPTION(EInvalidOp, EMathError)
KX_DECLARE_EXCEPTION(EIntError, Exception)
KX_DECLARE_EXCEPTION(EDivByZero, EIntError)
KX_DECLARE_EXCEPTION(ERangeError, EIntError)
KX_DECLARE_EXCEPTION(EOutOfResources, Exception)
KX_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KX_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
KX_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic)
KX_DECLARE_EXCEPTION(EPrinter, Exception)
KX_DECLARE_EXCEPTION(EOSError, Exception)
KX_DECLARE_EXCEPTION(EResNotFound, Exception)
KX_DECLARE_EXCEPTION(EThread, Exception)
KX_DECLARE_EXCEPTION(EIniFileException, Exception)
KX_DECLARE_EXCEPTION(ERegistryException, Exception)

// Raises the silent abort.
[[noreturn]] void Abort();
