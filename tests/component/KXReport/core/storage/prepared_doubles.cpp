#include "prepared_doubles.h"

KX_DEFINE_CLASS(TKXTestBoxView, TKXReportView, nullptr, &CreateInstance<TKXTestBoxView>)
