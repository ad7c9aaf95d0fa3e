/*
 * Sends a start failure to standard error in the local encoding and, on request, to a message box
 * in code page 936; judges a screen's presence by Qt's platform name.
 */
#include "host/startup.h"

#include "platform/forms/common_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <cstdio>

void ReportStartError(const QString& message, bool showBox) {
    std::fprintf(stderr, "kxhost: %s\n", qPrintable(message));
    if (showBox) ShowMessageBox(cp936::FromUnicode(message), "kxhost", 0x10 /* stop icon, OK */);
}

bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}
