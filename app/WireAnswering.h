#pragma once

// Hands the papers that the question bank opens to the answering screens.
void wireAnswering();
