#pragma once

#include <QColor>
#include <QString>

// "#2660AC", "2660ac", "0X2660AC", "0X#2660AC" -> opaque colour; anything else opaque black.
QColor colorWithHexString(const QString &hex);
