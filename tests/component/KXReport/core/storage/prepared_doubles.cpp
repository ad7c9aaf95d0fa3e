/*
 * Defines class information and a creating function for both test views.
 */
#include "prepared_doubles.h"

KX_DEFINE_CLASS(TKXTestBoxView, TestView, nullptr, &CreateInstance<TKXTestBoxView>)
KX_DEFINE_CLASS(TKXTestPictureView, TestView, nullptr, &CreateInstance<TKXTestPictureView>)
