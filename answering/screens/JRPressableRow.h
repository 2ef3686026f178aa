#pragma once

class QWidget;

// Rows and cells of the answering screens answer the accessibility press action by
// a tap, as they answer Space and Enter.
void markPressableRow(QWidget *row);
