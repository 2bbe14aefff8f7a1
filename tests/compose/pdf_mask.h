#pragma once
// Two PDF files of the same letter made at different times compare equal once masked.

#include <string>

namespace tuk::test {

// The PDF with its streams inflated and what depends on the clock or chance masked: the creation date, the
// /ID, the resource prefix, stream lengths and the cross-reference offsets that follow from them.
std::string maskedPdf(const std::string& pdf);

} // namespace tuk::test
