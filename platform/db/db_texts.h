#pragma once
// What a missing connection or database driver is about: the lines that follow the headline
// (rtltext::DbNoConnection, rtltext::DbNoDriver); and a value of a row that cannot be read. In
// UTF-8 like the platform's other texts and
// turned into code page 936 through KXRtlText.
#include "platform/rtl/rtl_texts.h"

namespace dbtext {

inline constexpr char WhichQuery[] = "查询：%s";
inline constexpr char WhichTable[] = "表：%s";
inline constexpr char WhichConnection[] = "连接：%s";
inline constexpr char UnknownProvider[] =
    "连接字符串中的提供程序（Provider）是“%s”，这里能用的只有 SQLite、PostgreSQL 和 ODBC（MSDASQL）。";
inline constexpr char DriverMissing[] = "提供程序“%s”要用 Qt 的数据库驱动 %s，请安装软件包 %s。";
// A value that is not of its field's kind stops the rows as a failed fetch does.
inline constexpr char ValueFailed[] = "数据集“%s”的数据没有读完：第 %d 行字段“%s”的值无法读出。";
inline constexpr char ValueFailedUnnamed[] = "数据集的数据没有读完：第 %d 行字段“%s”的值无法读出。";
inline constexpr char AmountOutOfRange[] = "%s 超出金额的范围（±922337203685477.5807）。";

} // namespace dbtext
