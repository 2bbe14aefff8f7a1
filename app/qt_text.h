#pragma once
// Windows-1252 core text at the Qt edge.

#include "common/cp1252.h"

#include <QString>
#include <string>
#include <string_view>

namespace tuk::ui {

inline QString qs(std::string_view cp1252) {
    return QString::fromStdString(cp1252ToUtf8(cp1252));
}
inline std::string cp(const QString& text) {
    return utf8ToCp1252(text.toStdString());
}

} // namespace tuk::ui
