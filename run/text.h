// The byte-wise text helpers the run uses are the platform's.
#pragma once

#include "platform/text.h"
