#pragma once

#include <QString>

class QWidget;
class QLabel;

// A centred note on a screen whose section is still being built.
QLabel *addUnderConstructionNote(QWidget *view, const QString &sectionName);
