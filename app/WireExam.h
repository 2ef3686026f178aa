#pragma once

// Connects the question bank to the screens it opens (the answering screens).
void wireExam();
