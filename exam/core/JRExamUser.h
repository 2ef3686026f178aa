#pragma once

#include <QString>

// The logged-in user's id as the question bank keys its rows and requests by it;
// empty when nobody is logged in.
namespace JRExamUser {
QString userId();
}
