#pragma once

// Password recovery step 2 lives beside step 1.
#include "account/screens/JRForgotPasswordController.h"
